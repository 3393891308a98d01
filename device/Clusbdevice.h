// A device on a USB port (kind 6), the parent that a USB disk or HID device hangs on.
// The controller tree creates these objects and reads their address from the hub port
// that the device sits on; a disk links to one when its own device node lies below the
// USB device's node.
#pragma once

#include <cstdint>

#include "device/Cldevice.h"

class clUsbDevice : public clDevice {
 public:
  clUsbDevice() { SetKind(kKindUsbDevice); }

  // The device's address on its bus; 0 while it is not known.
  uint8_t UsbAddress() const { return usbAddress_; }
  void SetUsbAddress(uint8_t address) { usbAddress_ = address; }

 private:
  uint8_t usbAddress_ = 0;
};
