/*
 * Installs or updates a kernel driver one step at a time: each DoStep call does the work that
 * DoneSteps names, then sets the step to go on with. The two checks at the start pick the path: a
 * fresh install, a stop and delete of the old service before that same install, a rewrite of the
 * file alone, or nothing. The name, start type and relative path must be filled in before the
 * first call, since the checks and the registration read them.
 */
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

// Indexed by the step number, so a new step needs its name at the same position.
const char* const kStepNames[kDone] = {
    "Check Driver Exist", "Check Driver Installed", "Stop Driver",      "Wait Driver Stop",
    "Delete Driver",      "Wait Driver Deleted",    "Create Driver File", "Create Driver",
    "Start Driver",       "Update Driver File",     "Save Driver Install Information"};

// The outdated driver's service goes before the new file is registered.
constexpr clSetupWait::clRemoveSteps kRemoveOld = {kStop, kWaitStop, kDelete, kWaitDeleted, kCreateFile};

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
      // A driver device that opens counts as present even when no service is registered under the
      // name.
      SetDoneSteps(DriverDeviceOpens(name) || ServiceExists(name) ? kCheckInstalled : kCreateFile);
      return 0;
    case kCheckInstalled:
      if (!NeedsInstall()) {
        SetDoneSteps(kDone);
      } else if (StartType != SERVICE_SYSTEM_START) {
        // Only a system-start driver can go on to be stopped and replaced on the spot; with
        // another type, such as boot start, just the file is rewritten.
        SetDoneSteps(kUpdateFile);
      } else if (IsUsedByOthers(name, ProductName.c_str())) {
        // Stopping it would take the driver from under the other products' programs.
        SetDoneSteps(kUpdateFile);
      } else {
        SetDoneSteps(kStop);
      }
      return 0;
    case kStop:
    case kWaitStop:
    case kDelete:
    case kWaitDeleted: {
      int step = DoneSteps();
      int rc = wait_.RemoveStep(name, kRemoveOld, &step);
      // Stored even when rc reports an error, so the next call resumes at the step RemoveStep
      // left.
      SetDoneSteps(step);
      return rc;
    }
    case kCreateFile:
      return StepTo(WriteDriverFile(), kCreate);
    case kCreate: {
      DWORD rc = CreateDriverService(name, RelativePath.c_str(), Group.c_str(), static_cast<DWORD>(StartType));
      if (rc == 0 && StartType == SERVICE_BOOT_START) SetRestartNeeded();
      // Windows loads a boot driver itself at startup, so that type skips kStart: step 7 leads to
      // step 10.
      return StepTo(static_cast<int>(rc), StartType == SERVICE_SYSTEM_START ? kStart : kSaveInfo);
    }
    case kStart:
      return StepTo(static_cast<int>(StartDriverService(name)), kSaveInfo);
    case kUpdateFile: {
      int rc = WriteDriverFile();
      // The loaded driver keeps running until Windows restarts: the new file of a boot
      // driver, or of one shared with other products, takes effect only then.
      if (rc == 0 && (StartType == SERVICE_BOOT_START || StartType == SERVICE_SYSTEM_START)) SetRestartNeeded();
      return StepTo(rc, kSaveInfo);
    }
    case kSaveInfo:
      SaveInstallInfo();
      return StepTo(0, kDone);
    default:
      return kSetupInitFailed;
  }
}
