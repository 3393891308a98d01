#include "installer/Clwinsetupuninstallvxd.h"

#include "common/Fileutil.h"
#include "installer/Clsetupapi.h"

namespace {

enum : int { kCheckInUse, kUnload, kRemoveRegistry, kDeleteFile, kDone };

}  // namespace

clWinSetupUninstallVxd::clWinSetupUninstallVxd() { SetTotalSteps(kDone); }

int clWinSetupUninstallVxd::CheckDriverInUse() {
  if (DriverName.empty()) return kSetupInitFailed;
  SetDoneSteps(KeepIfShared() ? kUnload : kDone);
  return 0;
}

int clWinSetupUninstallVxd::DoStep() {
  switch (DoneSteps()) {
    case kCheckInUse:
      return CheckDriverInUse();
    case kUnload: {
      DWORD rc = SetupApi.UnloadVxd(("\\\\.\\" + DriverName + ".VXD").c_str());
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
