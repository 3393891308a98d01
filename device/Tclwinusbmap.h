// The device map's USB part: the host controller list with the root hubs, hubs, ports
// and USB devices below each controller. Synchronising the list walks that tree: a
// controller, its root hub, every port of every hub. A port whose device or hub left is
// reported removed with everything that hung below it, then emptied. A safe removal
// of a USB device first lets every disk, drive and HID on it close its handles, then
// asks Windows to eject the device; a hub is ejected directly.
#pragma once

#include "device/Tclwinmap.h"

class clUsbHci;
class clUsbHub;
class clUsbPort;

using TUsbPortEvent = Closure<void(TObject* sender, clUsbPort* port)>;

class TclWinUsbMap : public TclWinMap {
 public:
  // Appends a clWinUsbHciList.
  bool CreateLists() override;
  // With a controller list: the USB interface classes on the window.
  void RegisterNotifications() override;
  // A controller goes to SyncController.
  void SyncDevice(clDeviceList* list, clDevice* device) override;
  // A hub: Eject. A USB device: everything on it closes its handles, then Eject.
  bool SafeRemove(clDevice* device) override;

  // Called with a port whose changed flag is set; the flag is cleared afterwards.
  TUsbPortEvent OnPortChanged;

 protected:
  void SyncController(clDeviceList* list, clUsbHci* controller);
  void SyncHub(clDeviceList* list, clUsbHub* hub);
  void SyncPort(clDeviceList* list, clUsbPort* port);
};
