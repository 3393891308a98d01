// The vendor factory of product disks: which real disk becomes a product disk is
// decided by its bus kind. Only a USB disk behind the product's bridge chip (USB vendor
// 0x152D, product 0x2339, chip JM20335, JM20337, JM20338 or JM20339) gives an entry;
// SCSI, ATA and HID-carrying disks give none in this suite.
#pragma once

class clDisk;
class clFunctionDisk;

// By the real disk's bus kind: SCSI NewScsiVendorDisk, ATA NewAtaVendorDisk, USB
// NewUsbVendorDisk; any other bus kind, or a null disk, none.
clFunctionDisk* NewVendorDisk(clDisk* disk);
clFunctionDisk* NewScsiVendorDisk(clDisk* disk);
clFunctionDisk* NewAtaVendorDisk(clDisk* disk);
// A USB disk whose USB device also carries a HID; none in this suite.
clFunctionDisk* NewHidVendorDisk(clDisk* disk);
// The disk's USB device, its bridge chip (CreateBridgeChip), then a new clKelvoraDisk
// that owns the chip, with the chip's bindings applied; none when any step fails (a chip
// already made is deleted again). The entry does not yet know its real disk.
clFunctionDisk* NewUsbVendorDisk(clDisk* disk);
