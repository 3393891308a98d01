/*
 * Supplies the steps that driver removals share: a derived DoStep calls InUseStep first and
 * RemoveFilesStep for its last two steps, passing in its own step numbers.
 */
#include "installer/Clwinsetupuninstallservice.h"

#include "common/Fileutil.h"
#include "installer/Driverrecordutil.h"

clWinSetupUninstallService::clWinSetupUninstallService() { SetTypeCode(kSetupUninstallDriver); }

bool clWinSetupUninstallService::IsSame(clSetupItem* other) {
  auto* same = SameType<clWinSetupUninstallService>(other);
  return same && same->DriverName == DriverName;
}

bool clWinSetupUninstallService::KeepIfShared() {
  // Must run before the use record is deleted, as the check tells this product's record from the
  // others.
  if (!IsUsedByOthers(DriverName.c_str(), ProductName.c_str())) return true;
  DeleteUsedValue(DriverName.c_str(), ProductName.c_str());
  return false;
}

void clWinSetupUninstallService::RemoveRegistry() {
  DeleteUsedValue(DriverName.c_str(), ProductName.c_str());
  DeleteProductKey(DriverName.c_str());
}

int clWinSetupUninstallService::InUseStep(int remove) {
  if (DriverName.empty()) return kSetupInitFailed;
  // Moving to TotalSteps skips the remaining steps, which finishes the item with the driver left
  // in place.
  return StepTo(0, KeepIfShared() ? remove : TotalSteps());
}

int clWinSetupUninstallService::RemoveFilesStep(int first) {
  if (DoneSteps() == first) {
    RemoveRegistry();
  } else {
    DeleteFileForceA(FilePath.c_str());
  }
  return StepTo(0, DoneSteps() + 1);
}
