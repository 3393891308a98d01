// The root hub of a host controller of the NT family: its owner is its controller, it
// sits on no port, and its USB version follows from its name (the root hubs of USB 2.0
// controllers are "ROOT_HUB20" devices, those of 1.1 controllers "ROOT_HUB").
#pragma once

#include "device/Clwinusbhub.h"

class clWinUsbRootHub : public clWinUsbHub {
 public:
  // 0x200 when the path names a "ROOT_HUB20", else 0x100; 0 without a path.
  uint16_t GetUsbVersion() override;
  clUsbPort* GetParentPort() override { return nullptr; }
  // Its owner.
  clUsbHci* GetHostController() override;
  // The node information without the type test.
  bool ReadHubDescriptor() override;

 protected:
  // The controller's number.
  void AppendLocation(std::string& text) override;
};

// 0x200 for a root-hub name that holds "#ROOT_HUB20#", else 0x100; 0 for null.
uint16_t RootHubUsbVersion(const char* name);
