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
  // The check of the installed driver, once its file is there: NeedsInstall.
  virtual bool CheckDriverInstalled();
  // The write of the carried file: WriteDriverFile.
  virtual int CreateDriverFile();
};
