#include "installer/Clwinsetupuninstallbasesys.h"

#include "common/Fileutil.h"
#include "installer/Clsetupapi.h"
#include "installer/Servicefun.h"

namespace {

enum : int { kCheckInUse, kStop, kWaitStop, kDelete, kRemoveRegistry, kDeleteFile, kDone };

}  // namespace

clWinSetupUninstallBaseSys::clWinSetupUninstallBaseSys() { SetTotalSteps(kDone); }

int clWinSetupUninstallBaseSys::DoStep() {
  const char* name = DriverName.c_str();
  switch (DoneSteps()) {
    case kCheckInUse:
      if (DriverName.empty()) return kSetupInitFailed;
      SetDoneSteps(KeepIfShared() ? kStop : kDone);
      return 0;
    case kStop: {
      bool stopped = false;
      int rc = wait_.Stop(name, &stopped);
      if (rc != 0) return rc;
      SetDoneSteps(stopped ? kDelete : kWaitStop);
      return 0;
    }
    case kWaitStop: {
      bool stopped = false;
      int rc = wait_.PollStopped(name, &stopped);
      if (stopped) SetDoneSteps(kDelete);
      return rc;
    }
    case kDelete: {
      DWORD rc = DeleteDriverService(name);
      if (rc != 0) return static_cast<int>(rc);
      SetDoneSteps(kRemoveRegistry);
      return 0;
    }
    case kRemoveRegistry:
      RemoveRegistry();
      SetDoneSteps(kDeleteFile);
      return 0;
    case kDeleteFile:
      DeleteFileForceA(FilePath.c_str());
      SetDoneSteps(kDone);
      return 0;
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
      if (rc == 0 || rc == ERROR_SERVICE_MARKED_FOR_DELETE) {
        SetupApi.MoveFileExA(FilePath.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        SetRestartNeeded();
      }
    }
  }
  clWinSetupUninstallService::Skip();
}
