/*
 * Handles the loss of the USB device that a HID hangs on.
 */
#include "device/Clhid.h"

#include "device/Clusbdevice.h"

bool clHid::DetachFromParent(clDevice* device) {
  if (!device || device->Kind() != kKindUsbDevice || device != usbDevice_) return false;
  usbDevice_ = nullptr;
  SetRemoved(1);
  return true;
}
