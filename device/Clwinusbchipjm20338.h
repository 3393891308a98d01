// The JMicron bridge chip of the Windows families, which can also pulse its pulse
// register; and the factories that make a chip object for a USB disk behind the
// product's bridge (USB vendor 0x152D, product 0x2339).
#pragma once

#include <cstdint>

#include "device/Clusbchipjm20338.h"

class clDisk;
class clUsbDevice;

// The USB ids of the product's bridge.
const uint16_t kJMicronVendorId = 0x152D;
const uint16_t kJMicronBridgeProductId = 0x2339;

class clWinUsbChipJm20338 : public clUsbChipJm20338 {
 public:
  // Without a pulse register false. Otherwise bit 7 of the register's first byte is
  // cleared, written and read back, and 100 ms later set, written and read back, with
  // another 100 ms after it. False when the first read fails.
  bool Pulse() override;
};

// JmIdentify on the disk's SCSI channel: a JM20335, JM20337, JM20338 or JM20339 gives a
// new chip object whose owner disk is the disk; anything else (no chip, JM20329, JM20336)
// none.
clWinUsbChipJm20338* NewJm20338ChipIo(clDisk* disk);
// For the product's bridge only (by the USB device's ids): NewJm20338ChipIo, and the
// chip's button key bound on "GPIO1_HIGH". The chip, or none.
clWinUsbChipJm20338* CreateBridgeChip(clDisk* disk, clUsbDevice* device);
