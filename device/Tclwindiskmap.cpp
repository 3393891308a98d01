/*
 * Adds the disk list after the inherited lists, registers its notification on the NT family and
 * routes a disk's safe removal to its USB device.
 */
#include "device/Tclwindiskmap.h"

#include "common/Winverutil.h"
#include "device/Cldevicetree.h"
#include "device/Cldisk.h"
#include "device/Cldisklist.h"
#include "device/Clntdisklist.h"
#include "device/Clusbdevice.h"

bool TclWinDiskMap::CreateLists() {
  if (!TclWinUsbHidMap::CreateLists()) return false;
  clDiskList* list = NewDiskList();
  if (!list) return false;
  Tree()->AddList(list);
  return true;
}

void TclWinDiskMap::RegisterNotifications() {
  TclWinUsbHidMap::RegisterNotifications();
  if (!IsWindowsNt() || !Window()) return;
  // The cast gives null for a missing list or one of another type, and then nothing is registered.
  if (auto* list = dynamic_cast<clNtDiskList*>(FindMapNode(Tree(), kKindDisk))) {
    RegisterDiskNotification(list, Window()->GetHandle());
  }
}

bool TclWinDiskMap::SafeRemove(clDevice* device) {
  if (device && device->Kind() == kKindDisk) {
    clUsbDevice* usb = static_cast<clDisk*>(device)->GetUsbDevice();
    return usb && SafeRemove(usb);
  }
  return TclWinUsbHidMap::SafeRemove(device);
}
