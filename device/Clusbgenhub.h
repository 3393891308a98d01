// A hub that knows its hub descriptor and its bus address: set-up reads the descriptor
// and creates one port per downstream port it reports (bNbrPorts). The descriptor is
// read through the parent port here; the Windows hubs read it from their own handle.
#pragma once

#include <cstdint>

#include "device/Clusbhub.h"

class clUsbGenHub : public clUsbHub {
 public:
  // Frees the hub descriptor.
  ~clUsbGenHub() override;

  // ReadHubDescriptor; with a descriptor, ports 1 to bNbrPorts.
  void Initialize() override;
  // 0 without a parent port; else the bcdUSB of its own device descriptor, unless that
  // is missing or 2.0, in which case the version of the hub its parent port belongs to
  // (a 2.0 hub behind a 1.1 port runs at 1.1).
  uint16_t GetUsbVersion() override;

  // Reads the hub descriptor (GetHubDescriptor through the parent port); true when one
  // is held afterwards.
  virtual bool ReadHubDescriptor();
  // The hub's own 18-byte device descriptor; none here.
  virtual const uint8_t* GetOwnDeviceDescriptor() { return nullptr; }

  // The 71-byte hub descriptor, or null.
  const uint8_t* HubDescriptor() const { return hubDescriptor_; }
  uint8_t UsbAddress() const { return usbAddress_; }
  void SetUsbAddress(uint8_t address) { usbAddress_ = address; }

 protected:
  // Takes ownership of a MemAllocZero block of 71 bytes (null drops the held one).
  void SetHubDescriptor(uint8_t* descriptor);

 private:
  uint8_t* hubDescriptor_ = nullptr;
  uint8_t usbAddress_ = 0;
};
