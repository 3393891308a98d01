// A HID-class device (kind 3) and the USB device it hangs on. The suite reads only its
// vendor and product id and, in the Windows class, its report lengths; a HID tells the
// device map which USB devices carry one, and a safe removal of a HID is that of its
// USB device.
#pragma once

#include <cstdint>

#include "device/Cldevice.h"

class clUsbDevice;

class clHid : public clDevice {
 public:
  clHid() { SetKind(kKindHid); }

  // When the device is this HID's USB device: the link is dropped, the HID is marked
  // removed, true.
  bool DetachFromParent(clDevice* device) override;

  uint16_t VendorId() const { return vendorId_; }
  uint16_t ProductId() const { return productId_; }
  // The USB device it hangs on (not owned), or null.
  clUsbDevice* GetUsbDevice() const { return usbDevice_; }

 protected:
  void SetIds(uint16_t vendorId, uint16_t productId) {
    vendorId_ = vendorId;
    productId_ = productId;
  }
  void SetUsbDevice(clUsbDevice* device) { usbDevice_ = device; }

 private:
  uint16_t vendorId_ = 0;
  uint16_t productId_ = 0;
  clUsbDevice* usbDevice_ = nullptr;
};
