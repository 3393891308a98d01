// A drive letter of the NT family. It opens its volume by its device path (the volume
// interface path once the drive list matched one, else "X:") with OpenStorageDevice,
// reads the volume's storage device number, partition information and disk extents,
// sets the partition type, and moves the volume's sectors on its own handle (retried
// once on a fresh handle) or, while the proxy driver is in use, through its disk.
//
// The storage device number decides the links: a volume of a partition (device type
// FILE_DEVICE_DISK, partition number neither 0 nor -1) belongs to the disk of that
// number; a CD-ROM drive (FILE_DEVICE_CD_ROM) to the CD-ROM device of its number; a
// volume covering a medium without a partition table (partition 0) has no disk. A: and
// B: have none of these numbers and are never opened.
//
// Only drives of local media are opened: removable and fixed drives for their partition
// data, and CD-ROM drives too for their device number. Opening the letter of a network
// share can stall the program for long when the share is gone, and a proxy open that
// succeeded there would put the whole process on the proxy path.
//
// The extents are the drive's child items (clNtLogicalVolume, owned); the first one
// gives the partition's first sector and length. The handle is opened on demand and
// closed with CloseHandles after each burst of work.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>

#include "device/Clwindrive.h"

class clNtLogicalVolume;

class clNtDrive : public clWinDrive {
 public:
  clNtDrive();
  // Closes the handle; the extents go with the list base.
  ~clNtDrive() override;

  void CloseHandles() override;
  // A disk goes to AttachToDisk, a CD-ROM device to AttachToCdrom; anything else is not
  // a drive's parent.
  bool AttachToParent(clDevice* candidate) override;
  // IOCTL_DISK_SET_PARTITION_INFO on the volume, then the partition information is read
  // again; the type is stored. False when the volume cannot be opened or refuses.
  bool SetPartitionType(uint8_t type) override;
  // The parent while the drive is present and its volume lies on a disk (GetDiskNumber).
  clDisk* GetDisk() override;
  int32_t GetDiskNumber() override;
  int32_t GetCdromNumber() override;
  // On the proxy path through the disk (clDrive); otherwise on the volume's own handle
  // at byte offset first * 512, tried once more on a fresh handle.
  bool ReadVolumeSectors(uint64_t first, void* buffer, uint32_t count) override;
  bool WriteVolumeSectors(uint64_t first, const void* buffer, uint32_t count) override;
  // Partition type, extents, first sector and length of a removable or fixed drive.
  void RefreshSize() override;
  uint32_t GetPartitionNumber() override;

  // True when the handle is open or could be opened.
  virtual bool OpenHandle();

  // The handle, opened when needed; INVALID_HANDLE_VALUE when the open fails.
  HANDLE GetHandle();
  // The storage device number, read once (DeviceType 0 while unread: 0, -1, 0). A read
  // that fails leaves the handle open and the record unread.
  const STORAGE_DEVICE_NUMBER& ReadDeviceNumber();
  // Links to the disk or CD-ROM device whose number is the volume's; false when the
  // drive is linked already, has no such number, or the numbers differ. The drive is
  // announced again.
  bool AttachToDisk(clDevice* disk);
  bool AttachToCdrom(clDevice* cdrom);
  // The partition information read again; its type is stored.
  void ReadPartitionType();
  // The extents read again; a failed request leaves the old ones.
  void ReadExtents();
  const PARTITION_INFORMATION& PartitionInfo() const { return partitionInfo_; }
  clNtLogicalVolume* FirstExtent() const;

 private:
  // Whether the volume of this drive type may be opened (see the unit's paragraph).
  bool MayOpen(bool forDeviceNumber) const;
  bool AttachByNumber(clDevice* parent, int32_t number);

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  STORAGE_DEVICE_NUMBER deviceNumber_;
  PARTITION_INFORMATION partitionInfo_;
};
