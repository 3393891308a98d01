/*
 * Removes a driver service, its records and its file in steps, with Skip as the way out when a
 * step keeps failing. The shared first and last steps come from the base class, and wait_ carries
 * the stop and delete in between.
 */
#include "installer/Clwinsetupuninstallbasesys.h"

#include "common/Fileutil.h"
#include "installer/Clsetupapi.h"
#include "installer/Servicefun.h"

namespace {

// kDeleteFile must directly follow kRemoveRegistry, because RemoveFilesStep moves on by adding
// one.
enum : int { kCheckInUse, kStop, kWaitStop, kDelete, kRemoveRegistry, kDeleteFile, kDone };

// Once the service is marked for deletion its records and file can go.
constexpr clSetupWait::clRemoveSteps kRemoveService = {kStop, kWaitStop, kDelete, -1, kRemoveRegistry};

}  // namespace

clWinSetupUninstallBaseSys::clWinSetupUninstallBaseSys() { SetTotalSteps(kDone); }

int clWinSetupUninstallBaseSys::DoStep() {
  switch (DoneSteps()) {
    case kCheckInUse:
      return InUseStep(kStop);
    case kStop:
    case kWaitStop:
    case kDelete: {
      int step = DoneSteps();
      int rc = wait_.RemoveStep(DriverName.c_str(), kRemoveService, &step);
      SetDoneSteps(step);
      return rc;
    }
    case kRemoveRegistry:
    case kDeleteFile:
      return RemoveFilesStep(kRemoveRegistry);
    default:
      return kSetupInitFailed;
  }
}

void clWinSetupUninstallBaseSys::Skip() {
  if (IsFinished()) return;
  // Without a name the key would be Software\ORVU itself: nothing is removed.
  if (!DriverName.empty()) {
    const char* name = DriverName.c_str();
    if (ServiceIsMissing(name)) {
      RemoveRegistry();
      DeleteFileForceA(FilePath.c_str());
    } else {
      DWORD rc = DeleteDriverService(name);
      // A service already marked for deletion goes at the restart too, so its file can be
      // scheduled as well.
      if (rc == 0 || rc == ERROR_SERVICE_MARKED_FOR_DELETE) {
        // A null target with this flag makes Windows delete the file at the next start.
        SetupApi.MoveFileExA(FilePath.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        SetRestartNeeded();
      }
    }
  }
  clWinSetupUninstallService::Skip();
}
