/*
 * Turns the mask of drive letters into list entries and finds drives by DOS-device target.
 */
#include "device/Clwindrivelist.h"

#include <cstring>

#include "common/Folderutil.h"
#include "device/Cldeviceapi.h"
#include "device/Clwindrive.h"

clWinDriveList::clWinDriveList() { SetSystemDriveLetter(GetSystemDriveLetter()); }

void clWinDriveList::Enumerate() {
  const uint32_t mask = DeviceApi.GetLogicalDrives();
  // Bit 0 stands for A:, so a mask of 0x0C lists C: and D:.
  SyncMask(mask);
  lastLetterMask_ = mask;
}

clWinDrive* clWinDriveList::FindByTarget(const char* target) const {
  if (!target) return nullptr;
  for (clDrive* d = First(); d; d = static_cast<clDrive*>(d->Next())) {
    auto* drive = static_cast<clWinDrive*>(d);
    // The target can be null, so it is tested before the comparison.
    if (!drive->IsRemoved() && drive->DosTarget() && _stricmp(drive->DosTarget(), target) == 0) return drive;
  }
  return nullptr;
}
