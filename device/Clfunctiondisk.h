// A disk object that stands for a real disk of the device map (not owned): it forwards
// the names, handles, channels and USB device to the real disk and keeps copies of its
// number, bus kind, device node, removable flag and sector count from the moment it was
// made. It moves no sector itself: callers that read or write use the real disk. Its
// own SCSI and ATA channels are absent in this suite; when set they would go before the
// real disk's. Destroying it closes the real disk's handles.
#pragma once

#include "device/Cldisk.h"

class clFunctionDisk : public clDisk {
 public:
  ~clFunctionDisk() override;

  const char* GetDevicePath() override;
  const char* GetFriendlyName() override;
  void CloseHandles() override;
  // Copies number, bus kind, device node, removable flag and sector count of the real
  // disk.
  void Initialize() override;
  clUsbDevice* GetUsbDevice() override;
  clScsi* GetScsi() override;
  clAta* GetAta() override;
  bool ReadDiskSectors(uint64_t first, void* buffer, uint32_t count) override { return false; }
  bool WriteDiskSectors(uint64_t first, const void* buffer, uint32_t count) override { return false; }

  clDisk* RealDisk() const { return realDisk_; }
  void SetRealDisk(clDisk* disk) { realDisk_ = disk; }

 private:
  clDisk* realDisk_ = nullptr;
};
