// A USB hub of the NT family, reached through its hub interface: requests go on a hub
// handle opened on demand from the interface path and closed after each burst of
// requests (CloseHandles). Its ports are clWinUsbPort objects.
#pragma once

#include <windows.h>

#include "device/Clusbgenhub.h"

class clWinUsbPort;

class clWinUsbHub : public clUsbGenHub {
 public:
  // Closes the handle.
  ~clWinUsbHub() override;

  // The device node's description, read once and kept.
  const char* GetFriendlyName() override;
  // The device node's driver key, read once and kept.
  const char* GetDriverKey() override;
  void CloseHandles() override;
  // Creates the ports, then reads their state once, so that a refresh (which reads
  // only the root hubs' ports again) finds the devices behind this hub.
  void Initialize() override;
  // A hub whose path no longer opens is marked removed with everything below it, and
  // its parent port reads its state again.
  void CheckPresence() override;
  clUsbPort* NewPort() override;
  // Closes the handle and ejects the device node; false without one.
  bool Eject() override;
  // The node information on the hub handle, then the handle is closed; a descriptor
  // whose type byte is not 0x29 is dropped.
  bool ReadHubDescriptor() override;
  // The 18 bytes of the parent port's connection information.
  const uint8_t* GetOwnDeviceDescriptor() override;

  // The hub handle, opened when needed; INVALID_HANDLE_VALUE when it does not open.
  HANDLE GetHandle();
  // The port whose connected device has that driver key (ignoring case), or null.
  clWinUsbPort* FindPortByDriverKey(const char* driverKey);

 protected:
  // The node information into the descriptor; typeTest drops one that is not of the
  // hub type.
  bool ReadNodeDescriptor(bool typeTest);

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};
