/*
 * Pairs an arriving disk with a wrapper entry and puts it on the list. AddDisk looks for a HID on
 * the disk's USB device and lets the result choose between two factory methods; a null from the
 * chosen one ends the call with nothing appended.
 */
#include "device/Clkelvoradisklist.h"

#include "device/Cldisk.h"
#include "device/Clfunctiondisk.h"
#include "device/Clhid.h"
#include "device/Kelvoradiskmaputil.h"
#include "device/Pelmarvendorfun.h"
#include "device/Tclwindiskdrivemap.h"

clHid* FindHidOfDisk(clDeviceList* hidList, clDisk* disk) {
  // GetHidList gives null while there is no device map, which counts here as no HID found.
  if (!hidList || !disk || disk->BusKind() != kBusUsb || !disk->GetUsbDevice()) return nullptr;
  for (clDevice* d = hidList->First(); d; d = d->Next()) {
    // A HID that is gone no longer keeps its USB device's disk out.
    if (d->IsRemoved() || d->Kind() != kKindHid) continue;
    auto* hid = static_cast<clHid*>(d);
    if (hid->GetUsbDevice() == disk->GetUsbDevice()) return hid;
  }
  return nullptr;
}

clDeviceList* clKelvoraDiskList::GetHidList() {
  TclWinDiskDriveMap* map = DiskDriveMap();
  return map ? FindMapNode(map->Tree(), kKindHid) : nullptr;
}

clFunctionDisk* clKelvoraDiskList::AddDisk(clDisk* disk) {
  if (!disk || FindEntryByDisk(disk)) return nullptr;
  clFunctionDisk* entry = FindHidOfDisk(GetHidList(), disk) ? NewHidVendorDisk(disk) : NewVendorDisk(disk);
  if (!entry) return nullptr;
  // The real disk is set before Initialize, so that Initialize already finds it in the entry.
  entry->SetRealDisk(disk);
  entry->SetRemoved(0);
  entry->Initialize();
  Append(entry);
  entry->SetOwner(this);
  entry->CloseHandles();
  return entry;
}
