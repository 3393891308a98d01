// The setup items that write and remove registry values: the Windows Uninstall entry
// of the product (1 step; a refused write is returned as its error), and the removal
// of a Run value under HKLM and HKCU (1 step, never fails).
#pragma once

#include <string>

#include "installer/Clsetupitem.h"

class clWinSetupRegUninstall : public clSetupItem {
 public:
  clWinSetupRegUninstall();

  std::string KeyName;  // the key
  std::string UninstallCommand;
  std::string DisplayIcon;

  bool IsSame(clSetupItem* other) override;
  int DoStep() override;
};

class clWinSetupUnregStartrun : public clSetupItem {
 public:
  clWinSetupUnregStartrun();

  std::string ValueName;  // the key

  bool IsSame(clSetupItem* other) override;
  int DoStep() override;
};
