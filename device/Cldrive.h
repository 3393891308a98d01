// One drive letter of the PC (kind 2): its letter, drive type, partition type, media
// flag and size, the position of its volume on its disk (first sector and number of
// sectors), and sector I/O relative to the volume. The Windows classes fill these in
// (clWinDrive, the NT family's clNtDrive, and clW98Drive of Windows 98 and ME, whose
// sectors move through vwin32 instead of the disk).
//
// A drive's parent is the disk (kind 1) or CD-ROM device (kind 7) that holds its volume,
// found by the device model's pairwise linking; it is not owned. Sector I/O here goes
// through the disk at the partition's first sector, and only inside the partition: a
// drive whose position on its disk is unknown (length 0) moves no sector, so that its
// sector 0 can never be the disk's master boot record or another partition's sector.
//
// The names (device name "X:", root path "X:\") are built on request in small buffers of
// the drive; use them at once.
#pragma once

#include <cstdint>

#include "device/Clstorage.h"
#include "device/Drivefun.h"

class clDisk;

class clDrive : public clStorage {
 public:
  clDrive() { SetKind(kKindDrive); }

  // The device name "X:".
  const char* GetName() override { return GetDeviceName(); }
  // The volume interface path once one was set, else the device name.
  const char* GetDevicePath() override;
  const char* GetFriendlyName() override { return GetDeviceName(); }
  // When the device is the drive's parent disk or CD-ROM device: the link is dropped and
  // the drive marked removed (true).
  bool DetachFromParent(clDevice* device) override;
  // When the device is the drive's parent: the drive closes its handles (true).
  bool CloseForParent(clDevice* device) override;
  uint32_t GetSectorSize() override { return 512; }
  uint64_t GetSectorCount() override { return partitionLength_; }
  bool ReadSectors(uint64_t first, void* buffer, uint32_t count) override {
    return ReadVolumeSectors(first, buffer, count);
  }
  bool WriteSectors(uint64_t first, const void* buffer, uint32_t count) override {
    return WriteVolumeSectors(first, buffer, count);
  }

  // The root path "X:\"; null without a letter.
  virtual const char* GetRootPath();
  // Free bytes of the volume; 0 here.
  virtual uint64_t GetFreeBytes() { return 0; }
  // Tracks per cylinder of the drive's disk; 255 without a disk.
  virtual uint16_t GetDiskHeads();
  // Stores the partition type byte; true.
  virtual bool SetPartitionType(uint8_t type);
  // The parent disk while the drive is present and fixed or removable; else null.
  virtual clDisk* GetDisk();
  // The number of GetDisk, -1 without a disk.
  virtual int32_t GetDiskNumber();
  // The parent CD-ROM device while the drive is present and a CD-ROM drive; else null.
  virtual clDevice* GetCdromDisk();
  virtual int32_t GetCdromNumber();
  // Checks the drive type again; nothing here.
  virtual void CheckDriveType() {}
  // A medium came: media present.
  virtual void OnMediaArrived() { mediaPresent_ = 1; }
  // The medium went: media absent, size 0.
  virtual void OnMediaRemoved();
  // Sectors relative to the volume, through the disk at the partition's first sector.
  // False without a disk, when the partition's position is unknown (length 0), and when
  // the transfer would reach past the partition's end.
  virtual bool ReadVolumeSectors(uint64_t first, void* buffer, uint32_t count);
  virtual bool WriteVolumeSectors(uint64_t first, const void* buffer, uint32_t count);
  // Writes count zero sectors of the volume (clStorage::ZeroFill); the last argument is
  // not used.
  virtual bool ZeroSectors(uint64_t first, uint32_t count, uint8_t unused) { return ZeroFill(first, count); }

  // The device name "X:"; null without a letter.
  const char* GetDeviceName();
  uint8_t GetDriveType() const { return driveType_; }
  uint8_t GetPartitionType() const { return partitionType_; }
  // The upper-case letter, 0 while none.
  char Letter() const { return static_cast<char>(letter_); }
  // Stores the letter upper-cased.
  void SetLetter(char letter);
  bool IsMediaPresent() const { return mediaPresent_ != 0; }
  // Total bytes of the volume as GetDiskFreeSpaceEx reports them; 0 while not read.
  uint64_t Size() const { return size_; }
  uint64_t PartitionStart() const { return partitionStart_; }
  uint64_t PartitionLength() const { return partitionLength_; }
  clDevice* Parent() const { return parent_; }

 protected:
  void SetParent(clDevice* parent) { parent_ = parent; }
  void SetDriveType(uint8_t type) { driveType_ = type; }
  void SetMediaPresent(bool present) { mediaPresent_ = present ? 1 : 0; }
  void SetSize(uint64_t size) { size_ = size; }
  void SetPartitionExtent(uint64_t start, uint64_t length);

 private:
  // True when the sectors lie inside a partition of known position.
  bool InPartition(uint64_t first, uint32_t count) const;
  // A parent of the kinds a drive hangs on (disk or CD-ROM device) that is this drive's.
  bool IsOwnParent(clDevice* device) const;

  clDevice* parent_ = nullptr;
  uint8_t driveType_ = kDriveOther;
  uint8_t partitionType_ = 0;
  uint8_t mediaPresent_ = 0;
  uint64_t size_ = 0;
  char deviceName_[3] = {};  // "X:"
  char rootPath_[4] = {};    // "X:\"
  uint8_t letter_ = 0;
  uint64_t partitionStart_ = 0;
  uint64_t partitionLength_ = 0;
};
