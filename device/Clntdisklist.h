// The disks of the NT family: every present interface of the disk class, each a
// clNtDisk. The list also holds the device map's notification for that class.
#pragma once

#include <windows.h>
#include <dbt.h>

#include "device/Cldisklist.h"

class clNtDiskList : public clDiskList {
 public:
  // Unregisters the notification.
  ~clNtDiskList() override;
  clOrvuObject* NewItem() override;
  void NotificationHook() override {}
  void Enumerate() override;

  HDEVNOTIFY Notification() const { return notification_; }

 private:
  friend void RegisterDiskNotification(clNtDiskList* list, HWND window);
  HDEVNOTIFY notification_ = nullptr;
};

// Registers the window for the arrival and removal broadcasts of the disk interface
// class; the list keeps the notification (null when it cannot be had) and unregisters
// it when destroyed. A notification held before is unregistered first.
void RegisterDiskNotification(clNtDiskList* list, HWND window);
