// Base of the driver removals. A driver that another of the maker's products still
// uses stays: only this product's use record goes. Otherwise the driver, its key
// under Software\ORVU (version and use records) and its file are removed.
#pragma once

#include <string>

#include "installer/Clsetupitem.h"

class clWinSetupUninstallService : public clSetupItem {
 public:
  clWinSetupUninstallService();

  std::string ProductName;
  std::string DriverName;  // the key
  std::string FilePath;    // the driver file

  const char* GetStepName() override { return "Uninstall Service"; }
  bool IsSame(clSetupItem* other) override;

  // False (keep the driver) when other products use it, after deleting this
  // product's use record; true (remove it) otherwise.
  bool KeepIfShared();
  // Deletes this product's use record and the driver's whole key.
  void RemoveRegistry();

 protected:
  // The first step of every removal: kSetupInitFailed for an empty driver name; else
  // KeepIfShared, and the item moves on to step remove, or is finished when the driver
  // stays. 0.
  int InUseStep(int remove);
  // The last two steps of every removal, once the driver is down: at step first the
  // records go (RemoveRegistry), at first + 1 the driver file, and the item moves on by
  // one step each time. 0.
  int RemoveFilesStep(int first);
};
