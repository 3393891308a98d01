// The HIDs of the NT family: every present interface of the HID class, whose GUID
// HID.DLL reports. The list binds HID.DLL while it exists. Without the library or its
// GUID function it has no interface class: it then enumerates nothing and registers no
// notification, and the rest of the device model works without HIDs.
#pragma once

#include <windows.h>
#include <dbt.h>

#include "device/Clhidlist.h"

class clWinHidList : public clHidList {
 public:
  // Binds HID.DLL and reads the HID interface class.
  clWinHidList();
  // Unregisters the notification and releases HID.DLL.
  ~clWinHidList() override;

  clOrvuObject* NewItem() override;
  void NotificationHook() override {}
  void Enumerate() override;

  // False when HID.DLL did not give the interface class.
  bool HasInterfaceClass() const { return hasInterfaceClass_; }
  const GUID& InterfaceClass() const { return interfaceClass_; }
  HDEVNOTIFY Notification() const { return notification_; }

 private:
  friend void RegisterHidNotification(clWinHidList* list, HWND window);
  GUID interfaceClass_ = {};
  bool hasInterfaceClass_ = false;
  HDEVNOTIFY notification_ = nullptr;
};

// Registers the window for the arrival and removal broadcasts of the list's HID class;
// the list keeps the notification and unregisters it when destroyed. Nothing is
// registered when the list has no interface class.
void RegisterHidNotification(clWinHidList* list, HWND window);
