/*
 * Links a drive letter to its disk or CD-ROM device and reads where its volume lies. The link
 * rests on the storage device number, which is cached after the first successful read; the disk,
 * CD-ROM and partition getters each filter that one record, and AttachToParent compares the result
 * with a candidate's number. RefreshSize is the separate path for partition type and extents: it
 * opens the handle, on which ReadExtents depends, and closes it when done. Sector transfers choose
 * between the volume's own handle and the disk at each call.
 */
#include "device/Clntdrive.h"

#include <cstring>
#include <new>

#include "common/Memutil.h"
#include "device/Cldisk.h"
#include "device/Clntlogicalvolume.h"
#include "device/Devicefun.h"
#include "device/Storagefun.h"

namespace {

const uint32_t kSectorSize = 512;
const DWORD kNoNumber = 0xFFFFFFFFu;  // -1 of a DeviceNumber or PartitionNumber

}  // namespace

clNtDrive::clNtDrive() {
  // Device type 0 marks the record as unread for ReadDeviceNumber.
  deviceNumber_.DeviceType = 0;
  deviceNumber_.DeviceNumber = kNoNumber;
  deviceNumber_.PartitionNumber = 0;
  memset(&partitionInfo_, 0, sizeof(partitionInfo_));
}

clNtDrive::~clNtDrive() { CloseHandles(); }

bool clNtDrive::OpenHandle() {
  if (handle_ != INVALID_HANDLE_VALUE) return true;
  handle_ = OpenStorageDevice(GetDevicePath());
  return handle_ != INVALID_HANDLE_VALUE;
}

HANDLE clNtDrive::GetHandle() {
  OpenHandle();
  return handle_;
}

void clNtDrive::CloseHandles() {
  CloseDevice(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

bool clNtDrive::MayOpen(bool forDeviceNumber) const {
  const uint8_t type = GetDriveType();
  return type == kDriveRemovable || type == kDriveFixed || (forDeviceNumber && type == kDriveCdrom);
}

const STORAGE_DEVICE_NUMBER& clNtDrive::ReadDeviceNumber() {
  // A known record is returned without touching the device. After a failed read the type is still
  // 0, so the next call tries again.
  if (deviceNumber_.DeviceType != 0 || !MayOpen(true)) return deviceNumber_;
  CloseHandles();
  OpenHandle();
  STORAGE_DEVICE_NUMBER number;
  if (GetStorageDeviceNumber(handle_, &number)) {
    deviceNumber_ = number;
    CloseHandles();
  }
  return deviceNumber_;
}

int32_t clNtDrive::GetDiskNumber() {
  // Tested before ReadDeviceNumber, which would open the volume.
  if (IsFloppyLetter(Letter())) return -1;
  const STORAGE_DEVICE_NUMBER& n = ReadDeviceNumber();
  // A record of disk 1, partition 2 gives 1; the same disk with partition 0 gives -1.
  if (n.DeviceNumber == kNoNumber || n.DeviceType != FILE_DEVICE_DISK || n.PartitionNumber == 0 ||
      n.PartitionNumber == kNoNumber) {
    return -1;
  }
  return static_cast<int32_t>(n.DeviceNumber);
}

int32_t clNtDrive::GetCdromNumber() {
  if (IsFloppyLetter(Letter())) return -1;
  const STORAGE_DEVICE_NUMBER& n = ReadDeviceNumber();
  if (n.DeviceNumber == kNoNumber || n.DeviceType != FILE_DEVICE_CD_ROM) return -1;
  return static_cast<int32_t>(n.DeviceNumber);
}

uint32_t clNtDrive::GetPartitionNumber() {
  if (IsFloppyLetter(Letter())) return 0;
  const STORAGE_DEVICE_NUMBER& n = ReadDeviceNumber();
  if (n.DeviceNumber == kNoNumber || n.DeviceType != FILE_DEVICE_DISK) return 0;
  return n.PartitionNumber;
}

clDisk* clNtDrive::GetDisk() {
  // The first call may open the volume, since GetDiskNumber reads the device number when it is not
  // cached.
  if (IsRemoved() || GetDiskNumber() == -1) return nullptr;
  return Parent() && Parent()->Kind() == kKindDisk ? dynamic_cast<clDisk*>(Parent()) : nullptr;
}

bool clNtDrive::AttachToParent(clDevice* candidate) {
  if (!candidate) return false;
  if (candidate->Kind() == kKindDisk) return AttachToDisk(candidate);
  if (candidate->Kind() == kKindCdrom) return AttachToCdrom(candidate);
  return false;
}

bool clNtDrive::AttachByNumber(clDevice* parent, int32_t number) {
  // Without this test, a parent whose own number is -1 would match a drive that has none.
  if (number == -1) return false;
  // The candidate's number is read again before the comparison, because a stored one may be out of
  // date.
  parent->UpdateNumber();
  if (parent->Number() != number) return false;
  SetParent(parent);
  SetAnnounced(false);
  return true;
}

bool clNtDrive::AttachToDisk(clDevice* disk) {
  // A linked drive is turned away before GetDiskNumber, which could open its volume.
  if (!disk || Parent()) return false;
  return AttachByNumber(disk, GetDiskNumber());
}

bool clNtDrive::AttachToCdrom(clDevice* cdrom) {
  if (!cdrom || Parent()) return false;
  return AttachByNumber(cdrom, GetCdromNumber());
}

void clNtDrive::ReadPartitionType() {
  OpenHandle();
  memset(&partitionInfo_, 0, sizeof(partitionInfo_));
  // The qualified call only stores the type. The override would write it to the volume and call
  // this method again, without end. After a failed read partitionInfo_ is zeroed while the stored
  // type stays.
  if (GetPartitionInfo(handle_, &partitionInfo_)) clDrive::SetPartitionType(partitionInfo_.PartitionType);
}

bool clNtDrive::SetPartitionType(uint8_t type) {
  if (!OpenHandle() || !SetPartitionInfo(handle_, type)) return false;
  ReadPartitionType();
  // Stores the requested type even when reading it back failed.
  return clDrive::SetPartitionType(type);
}

clNtLogicalVolume* clNtDrive::FirstExtent() const { return static_cast<clNtLogicalVolume*>(First()); }

// Works on the handle as it stands and does not open it; RefreshSize does that first.
void clNtDrive::ReadExtents() {
  VOLUME_DISK_EXTENTS* extents = GetVolumeDiskExtents(handle_);
  if (!extents) return;
  Clear();
  for (DWORD i = 0; i < extents->NumberOfDiskExtents; ++i) {
    auto* extent = new (std::nothrow) clNtLogicalVolume();
    // When memory runs out, the extents gathered so far remain as a shorter list.
    if (!extent) break;
    extent->diskNumber = extents->Extents[i].DiskNumber;
    extent->startingOffset = static_cast<uint64_t>(extents->Extents[i].StartingOffset.QuadPart);
    extent->extentLength = static_cast<uint64_t>(extents->Extents[i].ExtentLength.QuadPart);
    Append(extent);
    extent->SetOwner(this);
  }
  MemFree(extents);
}

void clNtDrive::RefreshSize() {
  if (!MayOpen(false) || !OpenHandle()) return;
  ReadPartitionType();
  ReadExtents();
  if (clNtLogicalVolume* first = FirstExtent()) {
    // Bytes become sectors: a start of 1048576 gives sector 2048, and a length of 104857600 gives
    // 204800 sectors. For a volume of several extents, only the first one counts here.
    SetPartitionExtent(first->startingOffset / kSectorSize, first->extentLength / kSectorSize);
  } else {
    SetPartitionExtent(0, 0);
  }
  CloseHandles();
}

bool clNtDrive::ReadVolumeSectors(uint64_t first, void* buffer, uint32_t count) {
  if (ProxyDriverInUse) return clDrive::ReadVolumeSectors(first, buffer, count);
  return ReadSectorsWithRetry(*this, first, buffer, count);
}

bool clNtDrive::WriteVolumeSectors(uint64_t first, const void* buffer, uint32_t count) {
  if (ProxyDriverInUse) return clDrive::WriteVolumeSectors(first, buffer, count);
  return WriteSectorsWithRetry(*this, first, buffer, count);
}
