/*
 * Installs a VxD step by step: a missing file goes straight to the write, while a present one is
 * checked first and is unloaded before the write only when it needs replacing.
 */
#include "installer/Clwinsetupinstallvxd.h"

#include "installer/Clsetupwait.h"
#include "ui/Pathutil.h"

namespace {

enum : int { kCheckFile, kCheckInstalled, kUnload, kWriteFile, kSaveInfo, kDone };

}  // namespace

clWinSetupInstallVxd::clWinSetupInstallVxd() { SetTotalSteps(kDone); }

// True means that an install is still needed: DoStep then goes on to the unload, while false
// finishes the item.
bool clWinSetupInstallVxd::CheckDriverInstalled() { return NeedsInstall(); }

int clWinSetupInstallVxd::CreateDriverFile() { return WriteDriverFile(); }

int clWinSetupInstallVxd::DoStep() {
  switch (DoneSteps()) {
    case kCheckFile:
      SetDoneSteps(FileExists(VxdPath) ? kCheckInstalled : kWriteFile);
      return 0;
    case kCheckInstalled:
      SetDoneSteps(CheckDriverInstalled() ? kUnload : kDone);
      return 0;
    case kUnload:
      return StepTo(clSetupWait::UnloadVxd(DriverName), kWriteFile);
    case kWriteFile:
      return StepTo(CreateDriverFile(), kSaveInfo);
    case kSaveInfo:
      SaveInstallInfo();
      return StepTo(0, kDone);
    default:
      return kSetupInitFailed;
  }
}
