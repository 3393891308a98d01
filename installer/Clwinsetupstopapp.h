// Closes a running program of the suite through its application window (a top-level
// window of class "TApplication" whose title is the item's title) before its files are
// replaced or deleted. One attempt per step: a minimised window is restored, sent
// WM_CLOSE (with a time-out, so that a hung program cannot hang the installer), and
// about a second of this program's messages is processed. The item is finished once
// no such window is found; the twentieth attempt that still finds one ends it with
// kSetupAppNotClosed.
#pragma once

#include <string>

#include "installer/Clsetupitem.h"

class clWinSetupStopApp : public clSetupItem {
 public:
  clWinSetupStopApp();

  std::string Title;

  bool IsSame(clSetupItem* other) override;
  int DoStep() override;

  // How long one WM_CLOSE may take the program to handle.
  static constexpr unsigned kCloseTimeoutMs = 5000;

 private:
  // One attempt: true when no window was found.
  bool TryClose();
};
