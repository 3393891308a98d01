// The USB host controllers of the machine (kind 4, "USB Hci List"), each with its root
// hub, the hubs and devices below it. The list is the tree-level list of the whole USB
// tree: a change anywhere in it (a device attached, a port changed, something removed)
// marks this list changed, and linking offers every controller, hub and USB device to
// the other lists.
#pragma once

#include "device/Cldevicelist.h"

class clUsbHci;

class clUsbHciList : public clDeviceList {
 public:
  clUsbHciList() { SetKind(kKindUsbHci); }

  const char* GetName() override { return "USB Hci List"; }
  // Every controller's presence test; changed when a controller is removed or its root
  // hub's subtree holds a removed device.
  void CheckAll() override;
  // Controllers, hubs, then devices with their parent ports read again.
  void Enumerate() override;
  // CheckAll, controllers, hubs, the root hubs' ports, then devices without reading the
  // parent ports again.
  void Refresh() override;
  // When either list changed: each controller, then its root hub's tree.
  void LinkTo(clDeviceList* other) override;

  virtual void EnumerateHubs() {}
  // refreshParents: the port state of a device's parent hub is read before the device
  // is looked for on it.
  virtual void EnumerateDevices(bool refreshParents) {}
  virtual void EnumerateControllers() {}

  clUsbHci* FirstController() const;
  // Appends the controller (owned, present), marks the list changed, initialises it and
  // calls OnListChanged.
  void AddController(clUsbHci* controller);
  // RefreshPorts of the root hub of every present controller; a change marks the list
  // changed.
  void RefreshRootPorts();
};
