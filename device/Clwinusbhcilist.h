// The USB tree of the NT family, built from the USB device interfaces (host controller,
// hub and USB device classes), the legacy controller names "HCD0" to "HCD31", and the
// hub requests.
//
// Each object is placed by its device node: a hub or device interface becomes an object
// on the port of its parent hub whose connected device has its driver key. A port that
// reports address 0 holds a device that is not enumerated yet: it is skipped and the
// list stays changed, so that a later refresh picks it up. The list also keeps the three
// device-interface notifications the device map registers for it.
#pragma once

#include <windows.h>
#include <dbt.h>

#include "device/Clusbhcilist.h"

class clWinUsbHci;
class clWinUsbHub;
class clWinUsbPort;

class clWinUsbHciList : public clUsbHciList {
 public:
  // Unregisters the notifications (USB device, hub, controller).
  ~clWinUsbHciList() override;

  clOrvuObject* NewItem() override;
  void NotificationHook() override {}
  void EnumerateHubs() override;
  void EnumerateDevices(bool refreshParents) override;
  void EnumerateControllers() override;

  // The controllers found under "HCD0" to "HCD31", then the controller interfaces.
  void EnumerateHcdControllers();
  void EnumerateControllerInterfaces();
  // For every present controller with a present root hub, each root port's
  // AttachRootPortDevice.
  void AttachRootHubDevices();
  // The controller whose root hub name equals the path ignoring case, or null.
  clWinUsbHci* FindControllerByRootHubName(const char* path);
  // The hub of the tree whose device node is the parent of this one, or null.
  clWinUsbHub* FindParentHub(DWORD devNode);

  HDEVNOTIFY ControllerNotification() const { return controllerNotification_; }
  HDEVNOTIFY HubNotification() const { return hubNotification_; }
  HDEVNOTIFY DeviceNotification() const { return deviceNotification_; }

 private:
  friend void RegisterUsbNotifications(clWinUsbHciList* list, HWND window);
  // A controller found under "HCDn": added when no controller has its driver key.
  void AddHcdController(unsigned n);
  // Places a hub or device interface on its parent hub's port (steps shared by the hub
  // and device walks); takes the path, which it keeps or frees.
  void AttachToParentPort(char* path, DWORD devNode, bool hub, bool refreshParent);
  void Unregister();

  HDEVNOTIFY controllerNotification_ = nullptr;
  HDEVNOTIFY hubNotification_ = nullptr;
  HDEVNOTIFY deviceNotification_ = nullptr;
};

// Registers the window for the arrival and removal broadcasts of the host controller,
// hub and USB device interface classes; the list keeps the three notifications (null
// where one cannot be had) and unregisters them when destroyed. Those held before are
// unregistered first.
void RegisterUsbNotifications(clWinUsbHciList* list, HWND window);
