#include "installer/Clwinsetupinstallvxd.h"

#include "installer/Clsetupapi.h"
#include "ui/Pathutil.h"

namespace {

enum : int { kCheckFile, kCheckInstalled, kUnload, kWriteFile, kSaveInfo, kDone };

}  // namespace

clWinSetupInstallVxd::clWinSetupInstallVxd() { SetTotalSteps(kDone); }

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
    case kUnload: {
      DWORD rc = SetupApi.UnloadVxd(("\\\\.\\" + DriverName + ".VXD").c_str());
      if (rc != 0) return static_cast<int>(rc);
      SetDoneSteps(kWriteFile);
      return 0;
    }
    case kWriteFile: {
      int rc = CreateDriverFile();
      if (rc != 0) return rc;
      SetDoneSteps(kSaveInfo);
      return 0;
    }
    case kSaveInfo:
      SaveInstallInfo();
      SetDoneSteps(kDone);
      return 0;
    default:
      return kSetupInitFailed;
  }
}
