/*
 * Picks a maker of product disks by the disk's bus kind; only the USB path can yield an entry, the
 * others return null.
 */
#include "device/Pelmarvendorfun.h"

#include <new>

#include "device/Cldisk.h"
#include "device/Clkelvoradisk.h"
#include "device/Clwinusbchipjm20338.h"

clFunctionDisk* NewVendorDisk(clDisk* disk) {
  if (!disk) return nullptr;
  switch (disk->BusKind()) {
    case kBusScsi:
      return NewScsiVendorDisk(disk);
    case kBusAta:
      return NewAtaVendorDisk(disk);
    case kBusUsb:
      return NewUsbVendorDisk(disk);
    default:
      return nullptr;
  }
}

clFunctionDisk* NewScsiVendorDisk(clDisk*) { return nullptr; }

clFunctionDisk* NewAtaVendorDisk(clDisk*) { return nullptr; }

clFunctionDisk* NewHidVendorDisk(clDisk*) { return nullptr; }

clFunctionDisk* NewUsbVendorDisk(clDisk* disk) {
  clUsbDevice* device = disk ? disk->GetUsbDevice() : nullptr;
  if (!device) return nullptr;
  clChipIo* chip = CreateBridgeChip(disk, device);
  if (!chip) return nullptr;
  auto* entry = new (std::nothrow) clKelvoraDisk();
  if (!entry) {
    // Nothing owns the chip until SetChip hands it to the entry, so this early return has to free
    // it.
    delete chip;
    return nullptr;
  }
  chip->ApplyBindings();
  entry->SetChip(chip);
  return entry;
}
