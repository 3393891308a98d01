#include "installer/Clwinsetupinstallsys.h"

#include "common/Folderutil.h"
#include "installer/Driverrecordutil.h"
#include "installer/Servicefun.h"

namespace {

enum : int {
  kCheckExist,
  kCheckInstalled,
  kStop,
  kWaitStop,
  kDelete,
  kWaitDeleted,
  kCreateFile,
  kCreate,
  kStart,
  kUpdateFile,
  kSaveInfo,
  kDone
};

const char* const kStepNames[kDone] = {
    "Check Driver Exist", "Check Driver Installed", "Stop Driver",      "Wait Driver Stop",
    "Delete Driver",      "Wait Driver Deleted",    "Create Driver File", "Create Driver",
    "Start Driver",       "Update Driver File",     "Save Driver Install Information"};

}  // namespace

clWinSetupInstallSys::clWinSetupInstallSys() { SetTotalSteps(kDone); }

const char* clWinSetupInstallSys::GetStepName() {
  int step = DoneSteps();
  return step >= 0 && step < kDone ? kStepNames[step] : nullptr;
}

std::string clWinSetupInstallSys::GetDriverPath() {
  if (RelativePath.empty()) return std::string();
  const char* windows = GetWindowsDirA();
  return windows ? std::string(windows) + "\\" + RelativePath : std::string();
}

int clWinSetupInstallSys::DoStep() {
  const char* name = DriverName.c_str();
  switch (DoneSteps()) {
    case kCheckExist:
      SetDoneSteps(DriverDeviceOpens(name) || ServiceExists(name) ? kCheckInstalled : kCreateFile);
      return 0;
    case kCheckInstalled:
      if (!NeedsInstall()) {
        SetDoneSteps(kDone);
      } else if (StartType != SERVICE_SYSTEM_START) {
        SetDoneSteps(kUpdateFile);
      } else if (IsUsedByOthers(name, ProductName.c_str())) {
        // Stopping it would take the driver from under the other products' programs.
        SetDoneSteps(kUpdateFile);
      } else {
        SetDoneSteps(kStop);
      }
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
      SetDoneSteps(kWaitDeleted);
      return 0;
    }
    case kWaitDeleted: {
      bool deleted = false;
      int rc = wait_.PollDeleted(name, &deleted);
      if (deleted) SetDoneSteps(kCreateFile);
      return rc;
    }
    case kCreateFile: {
      int rc = WriteDriverFile();
      if (rc != 0) return rc;
      SetDoneSteps(kCreate);
      return 0;
    }
    case kCreate: {
      DWORD rc = CreateDriverService(name, RelativePath.c_str(), Group.c_str(), static_cast<DWORD>(StartType));
      if (rc != 0) return static_cast<int>(rc);
      if (StartType == SERVICE_BOOT_START) SetRestartNeeded();
      SetDoneSteps(StartType == SERVICE_SYSTEM_START ? kStart : kSaveInfo);
      return 0;
    }
    case kStart: {
      DWORD rc = StartDriverService(name);
      if (rc != 0) return static_cast<int>(rc);
      SetDoneSteps(kSaveInfo);
      return 0;
    }
    case kUpdateFile: {
      int rc = WriteDriverFile();
      if (rc != 0) return rc;
      // The loaded driver keeps running until Windows restarts: the new file of a boot
      // driver, or of one shared with other products, takes effect only then.
      if (StartType == SERVICE_BOOT_START || StartType == SERVICE_SYSTEM_START) SetRestartNeeded();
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
