// A simulated PC for the device map tests: an internal SCSI disk with the system drive
// C:, a USB 2.0 host controller with an external hub on root port 1, and a product disk
// (USB device 0x152D:0x2339, disk behind a JM20338, volumes G: and H:) built unplugged
// for the hub's first port. The global device map is opened with an owner that acts as
// the main window's page list does: every disk that arrives is offered to its product
// disk list, an entry goes with its disk, and every device's handles are closed after
// its event. The owner checks at each event and after each synchronisation that no disk
// or HID points at a USB device the tree no longer holds, and no drive at a deleted disk.
#pragma once

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "device/Cldevicetree.h"
#include "device/Cldisk.h"
#include "device/Cldrive.h"
#include "device/Cldrivelist.h"
#include "device/Clhid.h"
#include "device/Clkelvoradisk.h"
#include "device/Clkelvoradisklist.h"
#include "device/Clusbdevice.h"
#include "device/Clusbhci.h"
#include "device/Clusbhub.h"
#include "device/Clusbport.h"
#include "device/Kelvoradiskmaputil.h"
#include "device/Tclwindiskdrivemap.h"
#include "tests/simmachine/Clsimmachine.h"

// The devices a tree holds (deleted ones are no longer reachable), nested USB ones too.
inline void CollectTree(clDevice* device, std::set<const clDevice*>& out) {
  out.insert(device);
  if (auto* controller = dynamic_cast<clUsbHci*>(device)) {
    if (controller->RootHub()) CollectTree(controller->RootHub(), out);
  } else if (auto* hub = dynamic_cast<clUsbHub*>(device)) {
    for (clUsbPort* port = hub->FirstPort(); port; port = clUsbHub::NextPort(port)) {
      for (clDevice* d = port->First(); d; d = d->Next()) CollectTree(d, out);
    }
  }
}

struct MapOwner {
  clKelvoraDiskList products;
  std::vector<std::string> log;
  int danglingLinks = 0;
  // A device whose arrival handler clears the announced flag this many times more.
  const clDevice* refuse = nullptr;
  int refusals = 0;

  static std::string Describe(clDevice* d) {
    switch (d->Kind()) {
      case kKindDrive:
        return std::string("drive ") + static_cast<clDrive*>(d)->Letter();
      case kKindDisk:
        return "disk " + std::to_string(d->Number());
      case kKindUsbDevice: {
        const char* path = d->GetDevicePath();
        return path && strstr(path, "VID_152D&PID_2339") ? "usb product" : "usb";
      }
      case kKindUsbHub:
        return "hub";
      case kKindUsbHci:
        return "hci";
      case kKindHid:
        return "hid";
      default:
        return "other";
    }
  }

  void CheckLinks() {
    TclWinDiskDriveMap* map = DiskDriveMap();
    if (!map || !map->Tree()) return;
    std::set<const clDevice*> live;
    for (clDeviceList* l = map->Tree()->First(); l; l = clDeviceTree::NextList(l)) {
      for (clDevice* d = l->First(); d; d = d->Next()) CollectTree(d, live);
    }
    for (const clDevice* d : live) {
      const clDevice* parent = nullptr;
      if (d->Kind() == kKindDisk) parent = const_cast<clDisk*>(static_cast<const clDisk*>(d))->GetUsbDevice();
      if (d->Kind() == kKindHid) parent = static_cast<const clHid*>(d)->GetUsbDevice();
      if (d->Kind() == kKindDrive) parent = static_cast<const clDrive*>(d)->Parent();
      if (parent && !live.count(parent)) ++danglingLinks;
    }
    for (clDevice* e = products.First(); e; e = e->Next()) {
      if (!live.count(static_cast<clFunctionDisk*>(e)->RealDisk())) ++danglingLinks;
    }
  }

  void Arrived(TObject*, clDevice* d) {
    CheckLinks();
    std::string line = "+" + Describe(d);
    if (d->Kind() == kKindDisk && products.AddDisk(static_cast<clDisk*>(d))) line += " product";
    log.push_back(line);
    if (d == refuse && refusals > 0) {
      --refusals;
      d->SetAnnounced(false);
    }
    d->CloseHandles();
  }

  void Removed(TObject*, clDevice* d) {
    CheckLinks();
    log.push_back("-" + Describe(d));
    if (d->Kind() == kKindDisk) {
      if (clFunctionDisk* entry = products.FindEntryByDisk(static_cast<clDisk*>(d))) products.Delete(entry);
    }
    d->CloseHandles();
  }

  // The log since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }
};

struct MapScene {
  MapScene() {
    clSimDiskProfile internalProfile;
    internalProfile.vendor = "ATA     ";
    internalProfile.product = "ST3250823AS     ";
    internalProfile.busType = 1;  // SCSI
    internal = machine.AddDisk(nullptr, internalProfile);
    volumeC = machine.AddVolume(internal, 63, 8000000, 0x07, 'C');
    root = machine.AddHostController("Intel(R) 82801DB/DBM USB2 Enhanced Host Controller - 24CD");
    hub = machine.AddHub(root, "Generic USB Hub");
    product = machine.AddProductDisk(hub, clSimChipVariant::Jm20338, "P0001", "GH");
  }
  ~MapScene() {
    owner.products.Clear();  // the entries close their real disks, which the map still holds
    FreeDiskDriveMap();
  }

  // Creates and opens the global map, assigns the owner's handlers and synchronises.
  bool Open() {
    if (!CreateDiskDriveMap() || !OpenDiskDriveMap()) return false;
    Map()->OnDeviceArrived = TMapDeviceEvent(&owner, &MapOwner::Arrived);
    Map()->OnDeviceRemoved = TMapDeviceEvent(&owner, &MapOwner::Removed);
    Sync();
    return true;
  }
  void Sync() {
    SyncDiskDriveMap();
    owner.CheckLinks();
  }
  // The window's one-second refresh after a change message.
  void Refresh() {
    machine.AdvanceClock(1100);
    SendMessageA(Map()->Window()->GetHandle(), WM_TIMER, 1, 0);
  }
  TclWinDiskDriveMap* Map() { return DiskDriveMap(); }
  clDeviceTree* Tree() { return Map()->Tree(); }
  clDiskList* Disks() { return static_cast<clDiskList*>(FindMapNode(Tree(), kKindDisk)); }
  int Count(uint16_t kind) {
    clDeviceList* list = FindMapNode(Tree(), kind);
    return list ? list->Count() : -1;
  }

  clSimMachine machine;
  clSimDisk* internal;
  clSimVolume* volumeC;
  clSimNode* root;
  clSimNode* hub;
  clSimProductDisk product;
  MapOwner owner;
};
