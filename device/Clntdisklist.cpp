/*
 * Fills the list from the disk interface class, with NewItem supplying the empty clNtDisk objects.
 * Registering again replaces the notification, so the list holds at most one.
 */
#include "device/Clntdisklist.h"

#include <new>

#include "device/Clntdisk.h"
#include "device/Interfacefun.h"
#include "device/Tclwinmessage.h"

clNtDiskList::~clNtDiskList() { UnregisterDeviceNotify(notification_); }

clOrvuObject* clNtDiskList::NewItem() { return new (std::nothrow) clNtDisk(); }

void clNtDiskList::Enumerate() { EnumerateInterfaces(this, kDiskInterfaceGuid); }

void RegisterDiskNotification(clNtDiskList* list, HWND window) {
  if (!list) return;
  UnregisterDeviceNotify(list->notification_);
  list->notification_ = RegisterDeviceInterfaceNotify(window, kDiskInterfaceGuid);
}
