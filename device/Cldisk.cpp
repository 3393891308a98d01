/*
 * Holds what the disk back ends share: the SCSI and ATA channels, the link to the USB device and
 * the geometry. The channels are owned, so replacing one deletes the old object, while the USB
 * device is only pointed at.
 */
#include "device/Cldisk.h"

#include "device/Clata.h"
#include "device/Clscsi.h"
#include "device/Clsmartattributetable.h"
#include "device/Clusbdevice.h"

clDisk::~clDisk() {
  DeleteScsi();
  DeleteAta();
}

void clDisk::Poll() {
  if (!ata_ || !ata_->GetSmartTable()) return;
  ata_->GetSmartTable()->Poll(ata_);
  CloseHandles();
}

bool clDisk::DetachFromParent(clDevice* device) {
  // device is known to be non-null here, so a disk without a USB device matches nothing.
  if (!device || device->Kind() != kKindUsbDevice || device != usbDevice_) return false;
  usbDevice_ = nullptr;
  SetRemoved(1);
  return true;
}

bool clDisk::CloseForParent(clDevice* device) {
  if (!device || device->Kind() != kKindUsbDevice || device != usbDevice_) return false;
  CloseHandles();
  return true;
}

void clDisk::DeleteScsi() {
  delete scsi_;
  scsi_ = nullptr;
}

void clDisk::DeleteAta() {
  delete ata_;
  ata_ = nullptr;
}

void clDisk::SetScsi(clScsi* scsi) {
  // Without this test, setting the channel already held would delete the very object about to be
  // stored.
  if (scsi == scsi_) return;
  delete scsi_;
  scsi_ = scsi;
}

void clDisk::SetAta(clAta* ata) {
  if (ata == ata_) return;
  delete ata_;
  ata_ = ata;
}

void clDisk::SetGeometry(uint32_t cylinders, uint32_t tracksPerCylinder, uint32_t sectorsPerTrack,
                         uint16_t bytesPerSector) {
  cylinders_ = cylinders;
  tracksPerCylinder_ = tracksPerCylinder;
  sectorsPerTrack_ = sectorsPerTrack;
  bytesPerSector_ = bytesPerSector;
}

bool clDisk::IdentifyAta() {
  if (!ata_) return false;
  ata_->SetOwner(this);
  if (ata_->ReadIdentify()) return true;
  // After a failed identify ata_ is null, so pointers to the channel fetched earlier must not be
  // used.
  DeleteAta();
  return false;
}

uint32_t clDisk::ComputeCylinders() const {
  if (tracksPerCylinder_ == 0 || sectorsPerTrack_ == 0) return 0;
  // Dividing twice avoids a 32-bit product that could overflow. For 1,000,000 sectors, 255 tracks
  // and 63 sectors: 1,000,000 / 255 = 3921, and 3921 / 63 = 62.
  return static_cast<uint32_t>(sectorCount_ / tracksPerCylinder_ / sectorsPerTrack_);
}
