/*
 * Puts a HID list next to the USB controller list by extending the base map's steps; a request to
 * remove a HID is handed on to its USB device.
 */
#include "device/Tclwinusbhidmap.h"

#include <new>

#include "device/Cldevicetree.h"
#include "device/Clhid.h"
#include "device/Clusbdevice.h"
#include "device/Clwinhidlist.h"

bool TclWinUsbHidMap::CreateLists() {
  if (!TclWinUsbMap::CreateLists()) return false;
  auto* list = new (std::nothrow) clWinHidList();
  if (!list) return false;
  Tree()->AddList(list);
  return true;
}

void TclWinUsbHidMap::RegisterNotifications() {
  auto* list = dynamic_cast<clWinHidList*>(FindMapNode(Tree(), kKindHid));
  if (!list) return;
  TclWinUsbMap::RegisterNotifications();
  if (Window()) RegisterHidNotification(list, Window()->GetHandle());
}

bool TclWinUsbHidMap::SafeRemove(clDevice* device) {
  if (device && device->Kind() == kKindHid) {
    clUsbDevice* usb = static_cast<clHid*>(device)->GetUsbDevice();
    // Passing the USB device back in takes the base-class path, where handles are closed before
    // the eject.
    return usb && SafeRemove(usb);
  }
  return TclWinUsbMap::SafeRemove(device);
}
