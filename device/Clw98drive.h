// A drive letter of Windows 98 and ME. It is found and sized like every Windows drive
// (clWinDrive), finds its partition and its disk in the partition nodes that the maker's
// disk driver keeps behind each disk record, and moves the sectors of its volume through
// "\\.\vwin32" with int 21h function 7305h (extended absolute disk read and write),
// addressed by its drive number alone: its sector I/O needs no disk.
//
// The partition nodes lie in the driver's memory and are read through
// DeviceApi.ReadDriverMemory: every address is checked by that read, and a walk follows
// at most kMaxPartitionNodes nodes, so a damaged or circular chain ends it. One
// request carries at most 65,535 sectors (its count is 16-bit) and addresses sectors with
// 32 bits: a longer transfer goes out as several requests, and one that reaches beyond
// sector 2^32 - 1 of the volume is refused without a request.
//
// The vwin32 handle is opened on demand and closed with CloseHandles after each burst of
// work. Start and length of the partition come only from the link to the disk.
#pragma once

#include <windows.h>

#include <cstdint>

#include "device/Clwindrive.h"

class clDisk;

class clW98Drive : public clWinDrive {
 public:
  // Closes the vwin32 handle.
  ~clW98Drive() override;

  void CloseHandles() override;
  // Links to a disk (kind 1) while the drive is not linked and MatchPartition finds the
  // drive's partition on it; the drive is announced again. False for anything else.
  bool AttachToParent(clDevice* candidate) override;
  // Sectors of the volume through vwin32: true when every request was taken and came
  // back with the carry flag clear.
  bool ReadVolumeSectors(uint64_t first, void* buffer, uint32_t count) override;
  bool WriteVolumeSectors(uint64_t first, const void* buffer, uint32_t count) override;
  // The 1-based position of the drive's partition node in its disk record; 0 unlinked.
  uint32_t GetPartitionNumber() override { return partitionNumber_; }

  // Opens "\\.\vwin32" when it is not open; false when that fails.
  virtual bool OpenHandle();

  // The DOS drive number: A: = 1, C: = 3; 0 without a letter.
  uint8_t GetDriveNumber() const;
  // Walks the partition nodes of the disk's record for the drive's letter; the node's
  // first LBA must start a partition of the disk's partition table, whose length is
  // taken. On success the disk becomes the parent and the partition's type, start,
  // length and number are stored.
  bool MatchPartition(clDisk* disk);
  uint32_t RecordAddress() const { return recordAddress_; }
  uint32_t NodeAddress() const { return nodeAddress_; }

 private:
  bool Transfer(bool write, uint64_t first, void* buffer, uint32_t count);

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  uint32_t partitionNumber_ = 0;
  uint32_t recordAddress_ = 0;
  uint32_t nodeAddress_ = 0;
};

// vwin32's DeviceIoControl code for int 21h functions 730Xh (VWIN32_DIOC_DOS_DRIVEINFO).
const DWORD kVwin32DriveInfo = 6;
