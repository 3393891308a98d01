/*
 * Gives a USB device its names from the device node and its descriptor from its port, and compares
 * its strings with expected texts. Both match functions share Match, which can mark the device
 * removed as a side effect.
 */
#include "device/Clwinusbdevice.h"

#include <cstring>

#include "common/Winverutil.h"
#include "device/Cfgmgrfun.h"
#include "device/Clwinusbport.h"

const char* clWinUsbDevice::GetFriendlyName() { return DevNodeDescription(); }

const char* clWinUsbDevice::GetDriverKey() { return DevNodeDriverKey(); }

void clWinUsbDevice::Poll() {
  if (UsbAddress() == 0) RefreshAddress();
}

const uint8_t* clWinUsbDevice::GetDeviceDescriptor() {
  // The descriptor lies inside the port's connection information, so the pointer depends on that
  // buffer; without a port or information it is null.
  auto* port = dynamic_cast<clWinUsbPort*>(OwnerPort());
  const uint8_t* info = port ? port->ConnectionInfo() : nullptr;
  return info ? info + kConnectionDescriptorAt : nullptr;
}

bool clWinUsbDevice::Match(const char* (clUsbDevice::*read)(), const char* text) {
  const char* value = (this->*read)();
  if (!value && IsWindowsNt()) {
    RefreshAddress();
    if (UsbAddress() == 0) {
      SetRemoved(1);
      // The port is told as well, since the device is only marked here and not deleted.
      if (clUsbPort* port = OwnerPort()) port->MarkChanged();
      return false;
    }
    value = (this->*read)();
    if (!value) return false;
  }
  if (!value) return true;  // on Windows 9x a string that cannot be read matches
  // A string that was read never matches a null text.
  return text && strcmp(value, text) == 0;
}

bool clWinUsbDevice::MatchProduct(const char* text) { return Match(&clUsbDevice::GetProduct, text); }

bool clWinUsbDevice::MatchManufacturer(const char* text) { return Match(&clUsbDevice::GetManufacturer, text); }

bool clWinUsbDevice::Eject() { return DevNode() != 0 && EjectDevNode(DevNode()); }
