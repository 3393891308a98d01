// A USB host controller of the NT family. Its requests go on a handle opened on demand
// from its path ("HCDn" or the interface path) and closed after each burst. At set-up
// it reads the symbolic name of its root hub; the root hub object is made when the hub
// interface of that name is found.
#pragma once

#include <windows.h>

#include "device/Clusbhci.h"

class clWinUsbHci : public clUsbHci {
 public:
  // Closes the handle and frees the root hub name.
  ~clWinUsbHci() override;

  // The device node's description, else the description of its driver in the
  // registry; read once and kept.
  const char* GetFriendlyName() override;
  // The device node's driver key, read once and kept (a controller found under its
  // HCDn name has it from the start).
  const char* GetDriverKey() override;
  void CloseHandles() override;
  // Reads the root hub's name, then closes the handle.
  void Initialize() override;
  // A controller whose path no longer opens is marked removed with everything below.
  void CheckPresence() override;
  // Only with a root hub name: a root hub object owned by the controller, present.
  bool CreateRootHub() override;
  // 0x200 when the root hub name holds "#ROOT_HUB20#", else 0x100; 0 without a name.
  uint16_t GetUsbVersion() override;

  // The controller handle, opened when needed; INVALID_HANDLE_VALUE when it does not open.
  HANDLE GetHandle();
  // The root hub's symbolic name as the controller reported it, or null.
  const char* RootHubName() const { return rootHubName_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  char* rootHubName_ = nullptr;
};
