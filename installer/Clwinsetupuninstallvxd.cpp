/*
 * Removes a VxD in steps, using the base class for the shared check, records and file, and adding
 * only the unload.
 */
#include "installer/Clwinsetupuninstallvxd.h"

#include "installer/Clsetupwait.h"

namespace {

// The last two steps must stay adjacent, since RemoveFilesStep finds the file step by adding one.
enum : int { kCheckInUse, kUnload, kRemoveRegistry, kDeleteFile, kDone };

}  // namespace

clWinSetupUninstallVxd::clWinSetupUninstallVxd() { SetTotalSteps(kDone); }

int clWinSetupUninstallVxd::CheckDriverInUse() { return InUseStep(kUnload); }

int clWinSetupUninstallVxd::DoStep() {
  switch (DoneSteps()) {
    case kCheckInUse:
      return CheckDriverInUse();
    case kUnload:
      return StepTo(clSetupWait::UnloadVxd(DriverName), kRemoveRegistry);
    case kRemoveRegistry:
    case kDeleteFile:
      return RemoveFilesStep(kRemoveRegistry);
    default:
      return kSetupInitFailed;
  }
}
