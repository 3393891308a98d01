// A USB device of the NT family: its names and driver key come from its device node,
// its descriptor from the connection information of its port, and an eject goes to
// the configuration manager.
#pragma once

#include "device/Clusbdevice.h"

class clWinUsbDevice : public clUsbDevice {
 public:
  // The device node's description, read once and kept.
  const char* GetFriendlyName() override;
  // The device node's driver key, read once and kept.
  const char* GetDriverKey() override;
  // While the address is 0 (a device created before the hub gave it one), the address
  // is read again. Once the port reports one the device keeps it; the port has marked
  // the tree changed, so the disks and HIDs below it are linked at the next
  // synchronisation.
  void Poll() override;
  // The 18 bytes at offset 4 of the port's connection information.
  const uint8_t* GetDeviceDescriptor() override;
  // On the NT family a string that cannot be read makes the address be read again:
  // address 0 marks the device removed and fails the match; otherwise the string is
  // read once more and a missing one fails. On Windows 9x a missing string matches.
  bool MatchProduct(const char* text) override;
  bool MatchManufacturer(const char* text) override;
  // Ejects the device node; false without one.
  bool Eject() override;

 private:
  bool Match(const char* (clUsbDevice::*read)(), const char* text);
};
