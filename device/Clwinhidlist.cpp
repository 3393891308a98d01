/*
 * Lists HIDs by the interface class that HID.DLL reports. The library is loaded before its GUID is
 * asked for, and that answer decides whether anything is enumerated or registered.
 */
#include "device/Clwinhidlist.h"

#include <new>

#include "device/Clwinhid.h"
#include "device/Hidfun.h"
#include "device/Interfacefun.h"
#include "device/Tclwinmessage.h"

clWinHidList::clWinHidList() {
  HidApiLoad();
  hasInterfaceClass_ = HidApiGetHidGuid(&interfaceClass_);
}

clWinHidList::~clWinHidList() {
  UnregisterDeviceNotify(notification_);
  // The HIDs go first: they close their handles before the library goes.
  Clear();
  HidApiFree();
}

clOrvuObject* clWinHidList::NewItem() { return new (std::nothrow) clWinHid(); }

void clWinHidList::Enumerate() {
  if (hasInterfaceClass_) EnumerateInterfaces(this, interfaceClass_);
}

void RegisterHidNotification(clWinHidList* list, HWND window) {
  if (!list) return;
  // The old registration goes first, because its handle is overwritten next.
  UnregisterDeviceNotify(list->notification_);
  list->notification_ =
      list->hasInterfaceClass_ ? RegisterDeviceInterfaceNotify(window, list->interfaceClass_) : nullptr;
}
