// Removal of the Windows 98 and ME disk driver: unless other products use it, the VxD
// is unloaded (a failed unload is returned and tried again on the next pass), its
// records removed and its file deleted. 4 steps.
#pragma once

#include "installer/Clwinsetupuninstallservice.h"

class clWinSetupUninstallVxd : public clWinSetupUninstallService {
 public:
  clWinSetupUninstallVxd();

  int DoStep() override;
  // The first step: InUseStep, on to the unload.
  virtual int CheckDriverInUse();
};
