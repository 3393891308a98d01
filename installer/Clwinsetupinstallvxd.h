// Install of the Windows 98 and ME disk driver, a dynamically loaded VxD kept as
// {Windows folder}\system\{name}.VXD: a missing file is written; an outdated one is
// unloaded (\\.\{name}.VXD deleted) and written again; then the version and the use
// are recorded. 5 steps.
#pragma once

#include <string>

#include "installer/Clwinsetupinstallservice.h"

class clWinSetupInstallVxd : public clWinSetupInstallService {
 public:
  clWinSetupInstallVxd();

  std::string VxdPath;

  int DoStep() override;
  std::string GetDriverPath() override { return VxdPath; }
  // Step 1: NeedsInstall.
  virtual bool CheckDriverInstalled();
  // Step 3: WriteDriverFile.
  virtual int CreateDriverFile();
};
