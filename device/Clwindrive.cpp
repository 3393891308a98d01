/*
 * Reads target, type and size of a drive letter and stores them in the drive. Initialize does this
 * once for a new drive; GetFreeBytes later notices a changed or missing medium.
 */
#include "device/Clwindrive.h"

#include "common/Memutil.h"
#include "device/Cldisk.h"

clWinDrive::~clWinDrive() { MemFree(dosTarget_); }

const char* clWinDrive::GetFriendlyName() {
  if (const char* name = GetDeviceName()) return name;
  return DevNodeDescription();
}

void clWinDrive::Initialize() {
  if (!dosTarget_) dosTarget_ = StrDup(GetDosDeviceTarget(GetDevicePath()));
  SetDriveType(GetDriveTypeCode(GetRootPath()));
  if (GetDriveType() == kDriveFixed) {
    SetMediaPresent(true);
    ReadTotalSize();
  }
  if (IsFloppyLetter(Letter())) return;
  RefreshSize();
}

uint64_t clWinDrive::ReadTotalSize() {
  uint64_t total, free;
  // A size already stored is not read again; only GetFreeBytes replaces it or sets it back to 0.
  if (Size() == 0 && GetDriveSpace(GetRootPath(), &total, &free)) SetSize(total);
  return Size();
}

uint64_t clWinDrive::GetFreeBytes() {
  const char* root = GetRootPath();
  if (!root) return 0;
  uint64_t total, free;
  if (!GetDriveSpace(root, &total, &free)) {
    SetMediaPresent(false);
    SetSize(0);
    return 0;
  }
  SetMediaPresent(true);
  // An equal total skips the reread: a medium of 650 MB replaced by one of 700 MB gets here, one
  // of the same size does not.
  if (total != Size()) {
    SetSize(total);
    RefreshSize();
    if (clDisk* disk = GetDisk()) disk->RefreshCapacity();
  }
  return free;
}

void clWinDrive::CheckDriveType() {
  if (IsFloppyLetter(Letter())) return;
  if (GetDriveTypeCode(GetRootPath()) != GetDriveType()) SetRemoved(1);
}
