/*
 * Answers questions about a USB device by climbing its chain of owners, from port to hub to host
 * controller. A missing link yields null or 0. The two strings are fetched on first use through
 * the port and then belong to this object until its destructor frees them.
 */
#include "device/Clusbdevice.h"

#include <cstring>

#include "common/Memutil.h"
#include "device/Clusbhci.h"
#include "device/Clusbhub.h"
#include "device/Clusbport.h"

clUsbDevice::~clUsbDevice() {
  MemFree(manufacturer_);
  MemFree(product_);
}

// The cast gives null when the owner is absent or is not a port, so callers must test the result.
clUsbPort* clUsbDevice::OwnerPort() const { return dynamic_cast<clUsbPort*>(Owner()); }

clUsbHci* clUsbDevice::GetHostController() {
  clUsbPort* port = OwnerPort();
  clUsbHub* hub = port ? port->GetHub() : nullptr;
  return hub ? hub->GetHostController() : nullptr;
}

clUsbPort* clUsbDevice::GetPort() {
  clUsbHci* controller = GetHostController();
  // Withholding the port of a removed controller keeps ReadString from starting a read through it.
  return controller && !controller->IsRemoved() ? OwnerPort() : nullptr;
}

uint16_t clUsbDevice::GetUsbVersion() {
  clUsbPort* port = OwnerPort();
  clUsbHub* hub = port ? port->GetHub() : nullptr;
  return hub ? hub->GetUsbVersion() : 0;
}

uint16_t clUsbDevice::GetVendorId() {
  const uint8_t* descriptor = GetDeviceDescriptor();
  return descriptor ? UsbWord(descriptor + kDescriptorVendorAt) : 0;
}

uint16_t clUsbDevice::GetProductId() {
  const uint8_t* descriptor = GetDeviceDescriptor();
  return descriptor ? UsbWord(descriptor + kDescriptorProductAt) : 0;
}

const char* clUsbDevice::ReadString(char*& text, uint32_t indexAt) {
  // A string already held is returned before the port is looked at, so it stays available after
  // the controller is removed.
  if (text) return text;
  clUsbPort* port = GetPort();
  const uint8_t* descriptor = port ? GetDeviceDescriptor() : nullptr;
  if (!descriptor) return nullptr;
  text = GetUsbString(port, descriptor[indexAt]);
  // The hub's handles are closed whether or not the string was read.
  if (clUsbHub* hub = port->GetHub()) hub->CloseHandles();
  return text;
}

const char* clUsbDevice::GetManufacturer() { return ReadString(manufacturer_, kDescriptorManufacturerIndexAt); }

const char* clUsbDevice::GetProduct() { return ReadString(product_, kDescriptorProductIndexAt); }

bool clUsbDevice::MatchProduct(const char* text) {
  const char* product = GetProduct();
  return product && text && strcmp(product, text) == 0;
}

bool clUsbDevice::MatchManufacturer(const char* text) {
  const char* manufacturer = GetManufacturer();
  return manufacturer && text && strcmp(manufacturer, text) == 0;
}

void clUsbDevice::RefreshAddress() {
  clUsbPort* port = OwnerPort();
  if (!port) return;
  // Uses the owning port directly, so the controller's removed mark does not matter here. Without
  // a port the old address stays.
  usbAddress_ = port->GetDeviceAddress();
  if (clUsbHub* hub = port->GetHub()) hub->CloseHandles();
}
