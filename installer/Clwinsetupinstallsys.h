// Install of the NT-family kernel driver as a service. A first install writes the file
// under the Windows folder, registers the service with the path relative to the
// Windows folder and starts it; an installed driver that is current stays and only the
// use is recorded; an outdated one is stopped, its service deleted, and the new file
// registered and started. The stop and delete waits are bounded (installer/Clsetupwait.h).
// A driver that other products use is never stopped by an update: its file is replaced
// in place and takes effect at the next restart. 11 steps.
#pragma once

#include <string>

#include "installer/Clsetupwait.h"
#include "installer/Clwinsetupinstallservice.h"

class clWinSetupInstallSys : public clWinSetupInstallService {
 public:
  clWinSetupInstallSys();

  int StartType = 1;              // SERVICE_SYSTEM_START
  std::string Group = "Base";     // load-order group
  std::string RelativePath;       // driver file relative to the Windows folder

  const char* GetStepName() override;
  int DoStep() override;
  // {Windows folder}\{relative path}; empty when the relative path is empty.
  std::string GetDriverPath() override;

 private:
  clSetupWait wait_;
};
