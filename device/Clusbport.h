// One downstream port of a USB hub (owned by the hub). The port is a list of the USB
// devices and hubs that were attached to it: at most one of them is present, and those
// marked removed stay until the device map deletes them.
//
// The changed flag (set at creation) tells the device map that the port's state moved;
// marking it also marks the controller list at the root of the chain changed, so that
// the map looks at the tree again. The map clears the port's flag once it handled it.
#pragma once

#include <cstdint>

#include "device/Cldevicelist.h"
#include "device/Usbhubfun.h"

class clUsbHub;

class clUsbPort : public clDeviceList {
 public:
  clUsbPort() { SetChanged(true); }

  // Polling of the attached devices; nothing here.
  void PollAll() override {}
  // Offers each device on the port as a parent to the other list, and each hub with
  // everything below it. No changed test: the controller list made it.
  void LinkTo(clDeviceList* other) override;

  // The name of a connection status; none here.
  virtual const char* GetStatusName(uint32_t status) { return nullptr; }
  // True when something is connected; false here.
  virtual bool HasConnection() { return false; }
  // Reads the port's state again; false here.
  virtual bool RefreshConnection() { return false; }
  // A descriptor of the device on the port (the setup packet's wLength bytes at most);
  // here *length := 0 and false.
  virtual bool GetDescriptor(const UsbSetupPacket* setup, void* buffer, uint32_t* length);
  // The bus address of the connected device, read again; 0 here.
  virtual uint8_t GetDeviceAddress() { return 0; }

  uint32_t Number() const { return number_; }
  void SetNumber(uint32_t number) { number_ = number; }
  // The hub that owns the port, or null.
  clUsbHub* GetHub() const;
  // The first present device or hub on the port, or null.
  clDevice* GetAttached() const;
  // Marks every device already on the port removed (hubs with everything below them),
  // appends the device with the port as owner, marks it present, and MarkChanged.
  void AttachDevice(clDevice* device);
  // Marks every device on the port removed, hubs with everything below them.
  void MarkItemsRemoved();
  // Sets the port's changed flag and that of the controller list at the root.
  void MarkChanged();

 private:
  uint32_t number_ = 0;
};

// The string descriptor of that index and language through the port (into a zeroed
// 255-byte buffer); true only for a descriptor of type 3 whose even bLength lies between
// 2 and the bytes that came back. Index 0 (the language list) gives false.
bool GetStringDescriptor(clUsbPort* port, uint8_t index, uint16_t language,
                         uint8_t (&descriptor)[kStringDescriptorSize]);
// The string of that index in US English, as 8-bit text of the low bytes of its UTF-16
// units (MemAllocZero), or null.
char* GetUsbString(clUsbPort* port, uint8_t index);
// The 71-byte hub descriptor of the hub on the port (MemAllocZero), or null unless its
// type is 0x29 and its bLength equals the bytes that came back.
uint8_t* GetHubDescriptor(clUsbPort* port);
