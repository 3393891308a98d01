// A device on a USB port (kind 6), the parent that a USB disk or HID device hangs on.
// The controller tree creates these objects on the port the device sits on (the port
// owns it) and reads its address from that port; a disk or HID links to one when its
// own device node lies below the USB device's node.
//
// Its manufacturer and product strings are read once from the device, through its
// port, and kept; a string that could not be read is asked for again next time. The
// device has no presence test of its own: its port marks it removed.
#pragma once

#include <cstdint>

#include "device/Cldevice.h"

class clUsbHci;
class clUsbPort;

class clUsbDevice : public clDevice {
 public:
  clUsbDevice() { SetKind(kKindUsbDevice); }
  // Frees the strings.
  ~clUsbDevice() override;

  // The 18-byte device descriptor; none here.
  virtual const uint8_t* GetDeviceDescriptor() { return nullptr; }
  // The USB version of the hub its port belongs to (0x200, 0x100); 0 without a port.
  virtual uint16_t GetUsbVersion();
  // The product (manufacturer) string equals the text, letter case included.
  virtual bool MatchProduct(const char* text);
  virtual bool MatchManufacturer(const char* text);
  // Asks Windows to remove the device; false here.
  virtual bool Eject() { return false; }

  // idVendor and idProduct of the device descriptor; 0 without one.
  uint16_t GetVendorId();
  uint16_t GetProductId();
  // The port it sits on while the port's host controller is present; else null.
  clUsbPort* GetPort();
  // The controller at the root of its chain, or null.
  clUsbHci* GetHostController();
  const char* GetManufacturer();
  const char* GetProduct();
  // Reads the address again from its port.
  void RefreshAddress();

  // The device's address on its bus; 0 while it is not known.
  uint8_t UsbAddress() const { return usbAddress_; }
  void SetUsbAddress(uint8_t address) { usbAddress_ = address; }

 protected:
  // The port that owns it, whatever the state of its controller.
  clUsbPort* OwnerPort() const;

 private:
  // The string whose index is at that byte of the device descriptor, read into text
  // when it is not there yet.
  const char* ReadString(char*& text, uint32_t indexAt);

  char* manufacturer_ = nullptr;
  char* product_ = nullptr;
  uint8_t usbAddress_ = 0;
};
