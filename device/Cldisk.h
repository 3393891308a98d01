// One physical disk of the PC: an internal ATA, SCSI or RAID disk or a USB disk. The
// disk knows its capacity (in 512-byte sectors), its geometry, its bus kind and whether
// its media are removable, owns its SCSI and ATA channels, and links to the USB device
// it hangs on. The back ends (clNtDisk, and the Windows 9x disk) read the identity and
// move the sectors; here every text is null and every transfer fails.
//
// The texts of GetVendor, GetProduct, GetRevision and GetVendorProduct lie in a buffer
// shared by the process or inside the disk's own data: copy them before the next call.
#pragma once

#include <cstdint>

#include "device/Clstorage.h"
#include "device/Storagefun.h"

class clAta;
class clScsi;
class clUsbDevice;

class clDisk : public clStorage {
 public:
  clDisk() { SetKind(kKindDisk); }
  // Deletes the SCSI channel, then the ATA channel.
  ~clDisk() override;

  // Polls the SMART attribute table of the ATA channel when there is one, then closes
  // the disk's handles; nothing otherwise.
  void Poll() override;
  // When the device is this disk's USB device: the link is dropped and the disk marked
  // removed (true); false for any other device.
  bool DetachFromParent(clDevice* device) override;
  // When the device is this disk's USB device: the disk closes its handles (true).
  bool CloseForParent(clDevice* device) override;
  uint32_t GetSectorSize() override { return 512; }
  uint64_t GetSectorCount() override { return sectorCount_; }
  bool ReadSectors(uint64_t first, void* buffer, uint32_t count) override {
    return ReadDiskSectors(first, buffer, count);
  }
  bool WriteSectors(uint64_t first, const void* buffer, uint32_t count) override {
    return WriteDiskSectors(first, buffer, count);
  }

  // Reads capacity and geometry again.
  virtual void RefreshCapacity() {}
  virtual const char* GetVendor() { return nullptr; }
  virtual const char* GetProduct() { return nullptr; }
  virtual const char* GetRevision() { return nullptr; }
  // Vendor and product as one display text.
  virtual const char* GetVendorProduct() { return nullptr; }
  virtual clUsbDevice* GetUsbDevice() { return usbDevice_; }
  virtual clScsi* GetScsi() { return scsi_; }
  virtual clAta* GetAta() { return ata_; }
  // Asks the disk to verify count sectors without moving them.
  virtual bool VerifySectors(uint64_t first, uint32_t count) { return false; }
  // Raw transfers of count sectors; the buffer holds count * 512 bytes.
  virtual bool ReadDiskSectors(uint64_t first, void* buffer, uint32_t count) { return false; }
  virtual bool WriteDiskSectors(uint64_t first, const void* buffer, uint32_t count) { return false; }
  // Writes count zero sectors (clStorage::ZeroFill); the last argument is not used.
  virtual bool ZeroSectors(uint64_t first, uint32_t count, uint8_t unused) { return ZeroFill(first, count); }

  uint64_t SectorCount() const { return sectorCount_; }
  uint32_t BusKind() const { return busKind_; }
  bool IsRemovable() const { return removable_ != 0; }
  uint32_t Cylinders() const { return cylinders_; }
  uint32_t TracksPerCylinder() const { return tracksPerCylinder_; }
  uint32_t SectorsPerTrack() const { return sectorsPerTrack_; }
  uint16_t BytesPerSector() const { return bytesPerSector_; }

  void DeleteScsi();
  void DeleteAta();
  // With an ATA channel: the disk becomes its owner and it reads IDENTIFY DEVICE; a
  // channel that cannot identify its drive is deleted. True only when it identified.
  bool IdentifyAta();
  // Sector count / (tracks per cylinder * sectors per track), as two integer divisions;
  // 0 when either factor is 0.
  uint32_t ComputeCylinders() const;

 protected:
  void SetUsbDevice(clUsbDevice* device) { usbDevice_ = device; }
  // The disk takes ownership of the channel; a channel held before is deleted.
  void SetScsi(clScsi* scsi);
  void SetAta(clAta* ata);
  void SetSectorCount(uint64_t count) { sectorCount_ = count; }
  void SetBusKind(uint32_t kind) { busKind_ = kind; }
  void SetRemovable(bool removable) { removable_ = removable ? 1 : 0; }
  void SetGeometry(uint32_t cylinders, uint32_t tracksPerCylinder, uint32_t sectorsPerTrack,
                   uint16_t bytesPerSector);

 private:
  clUsbDevice* usbDevice_ = nullptr;
  clScsi* scsi_ = nullptr;
  clAta* ata_ = nullptr;
  uint64_t sectorCount_ = 0;
  uint32_t busKind_ = kBusNone;
  uint8_t removable_ = 0;
  uint32_t cylinders_ = 0;
  uint32_t tracksPerCylinder_ = 0;
  uint32_t sectorsPerTrack_ = 0;
  uint16_t bytesPerSector_ = 0;
};
