/*
 * Two one-step items, one writing the product's uninstall entry and one removing an autostart
 * value; both do nothing when run again after they have finished.
 */
#include "installer/Clwinsetupregitems.h"

#include <windows.h>

#include "installer/Setupregistryutil.h"

clWinSetupRegUninstall::clWinSetupRegUninstall() {
  SetTypeCode(kSetupRegUninstall);
  SetTotalSteps(1);
}

bool clWinSetupRegUninstall::IsSame(clSetupItem* other) {
  auto* same = SameType<clWinSetupRegUninstall>(other);
  // Items match by key name alone, so a second entry with another command still counts as a
  // duplicate.
  return same && same->KeyName == KeyName;
}

int clWinSetupRegUninstall::DoStep() {
  if (IsFinished()) return 0;
  // Windows could not offer the uninstall without this entry: a refused write stops
  // the install like any other failed item.
  DWORD rc = WriteUninstallKey(KeyName.c_str(), UninstallCommand.c_str(), DisplayIcon.c_str());
  // After an error the item stays unfinished, so another DoStep call tries the write again.
  if (rc == 0) Finish();
  return static_cast<int>(rc);
}

clWinSetupUnregStartrun::clWinSetupUnregStartrun() {
  SetTypeCode(kSetupUnregStartrun);
  SetTotalSteps(1);
}

bool clWinSetupUnregStartrun::IsSame(clSetupItem* other) {
  auto* same = SameType<clWinSetupUnregStartrun>(other);
  return same && same->ValueName == ValueName;
}

int clWinSetupUnregStartrun::DoStep() {
  if (IsFinished()) return 0;
  // The results are ignored: a value absent from either hive is no failure.
  RemoveRunValue(HKEY_LOCAL_MACHINE, ValueName.c_str());
  RemoveRunValue(HKEY_CURRENT_USER, ValueName.c_str());
  Finish();
  return 0;
}
