// A hub port of the NT family. It keeps the port's connection information (the 365-byte
// reply of the hub) and the driver key of the connected device. A refresh reads the
// state into a second buffer and compares the 35 bytes before the pipe list: an
// unchanged port costs one request and no allocation. A changed state is taken over;
// a port that no longer reports a connected device loses its driver key and marks its
// devices removed.
#pragma once

#include <windows.h>

#include <cstdint>

#include "device/Clusbport.h"

class clWinUsbPort : public clUsbPort {
 public:
  // Frees both buffers and the driver key.
  ~clWinUsbPort() override;

  // The present device or hub is polled; with none, a port that reports a connection
  // reads its state again.
  void PollAll() override;
  const char* GetStatusName(uint32_t status) override { return ConnectionStatusName(status); }
  // ConnectionStatus is not 0 (the state is read first when it never was).
  bool HasConnection() override;
  bool RefreshConnection() override;
  // IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION on the owner hub's handle.
  bool GetDescriptor(const UsbSetupPacket* setup, void* buffer, uint32_t* length) override;

  // RefreshConnection, then the low byte of DeviceAddress (0 without a state).
  uint8_t GetDeviceAddress() override;

  // The connection information, read first when it never was; null without one.
  const uint8_t* ConnectionInfo();
  // ConnectionStatus of the state held (0 without one).
  uint32_t ConnectionStatus() const;
  // The driver key of the connected device, or null.
  const char* DriverKeyName() const { return driverKeyName_; }
  // The owner hub's handle, or INVALID_HANDLE_VALUE.
  HANDLE GetHubHandle();
  // For a root-hub port that reports a connected device with a driver key but holds no
  // present device: a USB device object for the hub's child device node with that
  // driver key (without a path), initialised. Nothing when there is no such node.
  void AttachRootPortDevice();

 private:
  bool HasState() const;

  uint8_t* info_ = nullptr;  // the state held
  uint8_t* next_ = nullptr;  // the next reading
  char* driverKeyName_ = nullptr;
};
