// A drive letter as the Windows file-system functions of both families see it: its
// DOS-device target (what QueryDosDevice reports for "X:", \Device\HarddiskVolume1),
// drive type (GetDriveType), total and free bytes (GetDiskFreeSpaceEx). The floppy
// letters A: and B: get their drive type only: they are never opened, never sized and
// their type is never tested again.
#pragma once

#include <cstdint>

#include "device/Cldrive.h"

class clWinDrive : public clDrive {
 public:
  // Frees the DOS-device target.
  ~clWinDrive() override;

  // The device name while the drive has a letter; otherwise the description of its
  // device node, read on first use and kept.
  const char* GetFriendlyName() override;
  // Reads the identity of a drive just listed: DOS-device target, drive type, for a
  // fixed drive media present and total size, and (except for A: and B:) the partition
  // data (RefreshSize).
  void Initialize() override;
  // GetDiskFreeSpaceEx: the total free bytes. A failure means no medium (media absent,
  // size 0, result 0). A total that changed is stored, the partition data is read again
  // and the drive's disk reads its capacity again.
  uint64_t GetFreeBytes() override;
  // A drive whose type changed is marked removed, so that the list adds its letter again
  // as a new drive. A: and B: are left alone.
  void CheckDriveType() override;

  // Reads partition type, start and length again; nothing here.
  virtual void RefreshSize() {}
  // The volume's partition number; 0 here.
  virtual uint32_t GetPartitionNumber() { return 0; }

  // When the size is still 0: the total bytes from GetDiskFreeSpaceEx. The size, 0 when
  // it cannot be read.
  uint64_t ReadTotalSize();
  // What QueryDosDevice reported for the drive; null until read.
  const char* DosTarget() const { return dosTarget_; }

 private:
  char* dosTarget_ = nullptr;
};
