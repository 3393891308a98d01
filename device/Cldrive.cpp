/*
 * Builds path names from a drive letter and maps volume-relative sectors to sectors of the parent
 * disk. A transfer first asks GetDisk for the disk, then InPartition whether the range fits, and
 * only then adds the partition start. Detaching clears the parent link and marks the drive
 * removed, after which GetDisk returns null and transfers fail.
 */
#include "device/Cldrive.h"

#include <cctype>

#include "device/Cldisk.h"

const char* clDrive::GetDevicePath() {
  if (const char* path = clStorage::GetDevicePath()) return path;
  return GetDeviceName();
}

const char* clDrive::GetDeviceName() {
  if (!letter_) return nullptr;
  deviceName_[0] = static_cast<char>(letter_);
  deviceName_[1] = ':';
  deviceName_[2] = 0;
  return deviceName_;
}

const char* clDrive::GetRootPath() {
  if (!letter_) return nullptr;
  rootPath_[0] = static_cast<char>(letter_);
  rootPath_[1] = ':';
  rootPath_[2] = '\\';
  rootPath_[3] = 0;
  return rootPath_;
}

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, and char may be signed.
void clDrive::SetLetter(char letter) { letter_ = static_cast<uint8_t>(toupper(static_cast<unsigned char>(letter))); }

bool clDrive::IsOwnParent(clDevice* device) const {
  return device && device == parent_ && (device->Kind() == kKindDisk || device->Kind() == kKindCdrom);
}

bool clDrive::DetachFromParent(clDevice* device) {
  if (!IsOwnParent(device)) return false;
  parent_ = nullptr;
  SetRemoved(1);
  return true;
}

bool clDrive::CloseForParent(clDevice* device) {
  if (!IsOwnParent(device)) return false;
  CloseHandles();
  return true;
}

uint16_t clDrive::GetDiskHeads() {
  clDisk* disk = GetDisk();
  // 255 stands in only for a missing disk; a disk whose geometry was not set gives 0.
  return disk ? static_cast<uint16_t>(disk->TracksPerCylinder()) : 255;
}

bool clDrive::SetPartitionType(uint8_t type) {
  partitionType_ = type;
  return true;
}

clDisk* clDrive::GetDisk() {
  if (IsRemoved() || (driveType_ != kDriveRemovable && driveType_ != kDriveFixed)) return nullptr;
  return parent_ && parent_->Kind() == kKindDisk ? dynamic_cast<clDisk*>(parent_) : nullptr;
}

int32_t clDrive::GetDiskNumber() {
  clDisk* disk = GetDisk();
  return disk ? disk->Number() : -1;
}

clDevice* clDrive::GetCdromDisk() {
  if (IsRemoved() || driveType_ != kDriveCdrom) return nullptr;
  return parent_;
}

int32_t clDrive::GetCdromNumber() {
  clDevice* cdrom = GetCdromDisk();
  return cdrom ? cdrom->Number() : -1;
}

void clDrive::OnMediaRemoved() {
  mediaPresent_ = 0;
  size_ = 0;
}

void clDrive::SetPartitionExtent(uint64_t start, uint64_t length) {
  partitionStart_ = start;
  partitionLength_ = length;
}

bool clDrive::InPartition(uint64_t first, uint32_t count) const {
  // Comparing count with the room left avoids an overflow in first + count. With length 100 and
  // first 90, count 10 passes and count 11 fails; first 100 fails even with count 0.
  return partitionLength_ != 0 && first < partitionLength_ && count <= partitionLength_ - first;
}

bool clDrive::ReadVolumeSectors(uint64_t first, void* buffer, uint32_t count) {
  clDisk* disk = GetDisk();
  if (!disk || !InPartition(first, count)) return false;
  // With a partition start of 63, volume sector 0 is disk sector 63.
  return disk->ReadDiskSectors(partitionStart_ + first, buffer, count);
}

bool clDrive::WriteVolumeSectors(uint64_t first, const void* buffer, uint32_t count) {
  clDisk* disk = GetDisk();
  if (!disk || !InPartition(first, count)) return false;
  return disk->WriteDiskSectors(partitionStart_ + first, buffer, count);
}
