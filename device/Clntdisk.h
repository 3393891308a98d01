// A disk of the NT family (Windows 2000, XP, Vista), found through the disk device
// interface and reached through a device handle: its own, or one of the maker's proxy
// driver bound to it (OpenStorageDevice). It reads its identity with the standard
// storage requests, its capacity with READ CAPACITY(10) through its SCSI channel, and
// moves sectors with positioned reads and writes.
//
// The handle is opened on demand and stays open after a transfer; callers close it with
// CloseHandles at the end of their burst of work. A transfer or verify that fails is
// tried once more on a freshly opened handle.
#pragma once

#include <windows.h>

#include <cstdint>

#include "device/Clwindisk.h"
#include "device/Devicefun.h"

class clNtDisk : public clWinDisk {
 public:
  // Closes the handle and frees the descriptor; the base deletes the channels.
  ~clNtDisk() override;

  void CloseHandles() override;
  // Reads the identity of a disk just found: SCSI channel and address, device number,
  // capacity, descriptor (texts, removable flag, bus kind, ATA channel), IDENTIFY
  // DEVICE, geometry. The handle is closed afterwards.
  void Initialize() override;
  // Reads the storage device number again (the handle is opened for it and closed).
  void UpdateNumber() override;
  // Marks the disk removed when its device is gone.
  void CheckPresence() override;
  // For a disk with removable media: capacity and geometry again. A fixed disk keeps
  // its values.
  void RefreshCapacity() override;
  const char* GetVendor() override;
  const char* GetProduct() override;
  const char* GetRevision() override;
  const char* GetVendorProduct() override;
  // IOCTL_DISK_VERIFY; a range longer than kMaxTransferSectors goes out as several
  // requests, each with its retry.
  bool VerifySectors(uint64_t first, uint32_t count) override;
  // A count above kMaxTransferSectors is refused without a request: no buffer of that
  // size can exist in this process.
  bool ReadDiskSectors(uint64_t first, void* buffer, uint32_t count) override;
  bool WriteDiskSectors(uint64_t first, const void* buffer, uint32_t count) override;

  // True when the handle is open or could be opened.
  bool OpenHandle();
  // The handle, opened when needed; INVALID_HANDLE_VALUE when the open fails.
  HANDLE GetHandle();

 private:
  // Steps of Initialize and RefreshCapacity.
  void ReadCapacity();
  void ReadDescriptor();
  void ReadGeometry();

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  void* descriptor_ = nullptr;
};

// IOCTL_DISK_VERIFY of count sectors from the first on; false for an invalid handle or
// a count above kMaxTransferSectors.
bool VerifyDiskRange(HANDLE handle, uint64_t first, uint32_t count);
