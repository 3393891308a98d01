/*
 * Builds the USB tree of controllers, hubs and devices from what Windows reports. Controllers come
 * first, then hubs, then devices, because each hub or device needs its parent in the tree. A root
 * hub is matched to its controller by name; everything else finds its parent hub by device node
 * and its port by driver key. Paths and keys are heap strings that pass to the object made or are
 * freed.
 */
#include "device/Clwinusbhcilist.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "common/Memutil.h"
#include "device/Cfgmgrfun.h"
#include "device/Clwinusbdevice.h"
#include "device/Clwinusbhci.h"
#include "device/Clwinusbhub.h"
#include "device/Clwinusbport.h"
#include "device/Devicefun.h"
#include "device/Interfacefun.h"
#include "device/Tclwinmessage.h"
#include "device/Usbhubfun.h"

namespace {

// The legacy names "HCD0" to "HCD31".
const unsigned kHcdNames = 32;

}  // namespace

clWinUsbHciList::~clWinUsbHciList() { Unregister(); }

void clWinUsbHciList::Unregister() {
  UnregisterDeviceNotify(deviceNotification_);
  UnregisterDeviceNotify(hubNotification_);
  UnregisterDeviceNotify(controllerNotification_);
  // Cleared so that the destructor does not release the same registrations a second time.
  deviceNotification_ = hubNotification_ = controllerNotification_ = nullptr;
}

void RegisterUsbNotifications(clWinUsbHciList* list, HWND window) {
  if (!list) return;
  // The earlier registrations go first, since their handles are overwritten below.
  list->Unregister();
  list->controllerNotification_ = RegisterDeviceInterfaceNotify(window, kUsbHostControllerInterfaceGuid);
  list->hubNotification_ = RegisterDeviceInterfaceNotify(window, kUsbHubInterfaceGuid);
  list->deviceNotification_ = RegisterDeviceInterfaceNotify(window, kUsbDeviceInterfaceGuid);
}

clOrvuObject* clWinUsbHciList::NewItem() { return new (std::nothrow) clWinUsbHci(); }

void clWinUsbHciList::EnumerateControllers() {
  // The legacy names go first, so that the interface pass can recognise these controllers by
  // driver key and not add them twice.
  EnumerateHcdControllers();
  EnumerateControllerInterfaces();
}

void clWinUsbHciList::EnumerateHcdControllers() {
  for (unsigned n = 0; n < kHcdNames; ++n) AddHcdController(n);
}

void clWinUsbHciList::AddHcdController(unsigned n) {
  // The longest name, "HCD31", needs 6 bytes with its terminator.
  char name[8];
  snprintf(name, sizeof(name), "HCD%u", n);
  HANDLE handle = OpenDevice(name);
  if (handle == INVALID_HANDLE_VALUE) return;
  char* key = GetHcdDriverKey(handle);
  // A null path means skip: the key could not be read, or a controller with that key is already
  // listed.
  char* path = key && !FindByDriverKey(key) ? StrDup(name) : nullptr;
  auto* controller = path ? new (std::nothrow) clWinUsbHci() : nullptr;
  if (controller) {
    controller->SetDevicePath(path);
    controller->SetDriverKey(key);
    AddController(controller);
    // HCD0 becomes number 1 and HCD31 number 32.
    controller->SetNumber(static_cast<int32_t>(n + 1));
  } else {
    MemFree(path);
    MemFree(key);
  }
  // This handle served only to read the key; the controller opens its own when it needs one.
  CloseDevice(handle);
}

void clWinUsbHciList::EnumerateControllerInterfaces() {
  // The callback owns the path, so each way out frees it or hands it to a controller.
  ForEachInterface(kUsbHostControllerInterfaceGuid, true, [this](char* path, DWORD devNode) {
    if (FindByName(path)) {
      MemFree(path);
      return;
    }
    char* key = GetDevNodeDriverKey(devNode);
    // The same controller found before under its HCDn name takes the interface.
    if (clDevice* known = FindByDriverKey(key)) {
      // The interface path replaces the HCDn name, so the next pass already finds the controller
      // by name. Its own key is equal, so the new copy is freed.
      known->SetDevicePath(path);
      known->SetDevNode(devNode);
      MemFree(key);
      return;
    }
    auto* controller = new (std::nothrow) clWinUsbHci();
    if (!controller) {
      MemFree(path);
      MemFree(key);
      return;
    }
    controller->SetDevNode(devNode);
    controller->SetDriverKey(key);
    controller->SetDevicePath(path);
    AddController(controller);
  });
}

clWinUsbHci* clWinUsbHciList::FindControllerByRootHubName(const char* path) {
  if (!path) return nullptr;
  for (clDevice* d = First(); d; d = d->Next()) {
    auto* controller = static_cast<clWinUsbHci*>(d);
    if (!d->IsRemoved() && controller->RootHubName() && _stricmp(controller->RootHubName(), path) == 0) {
      return controller;
    }
  }
  return nullptr;
}

// Null when the parent node is not in the tree or is no hub; the caller then drops the interface.
clWinUsbHub* clWinUsbHciList::FindParentHub(DWORD devNode) {
  clDevice* parent = FindByDevNode(GetParentDevNode(devNode));
  return parent && parent->Kind() == kKindUsbHub ? dynamic_cast<clWinUsbHub*>(parent) : nullptr;
}

void clWinUsbHciList::EnumerateHubs() {
  ForEachInterface(kUsbHubInterfaceGuid, true, [this](char* path, DWORD devNode) {
    if (FindByName(path)) {
      MemFree(path);
      return;
    }
    // A root hub sits on no port, so it is matched by name before the port search for external
    // hubs.
    if (clWinUsbHci* controller = FindControllerByRootHubName(path)) {
      // A controller that has its root hub already leaves the interface alone.
      if (!controller->RootHub() && controller->CreateRootHub()) {
        clUsbHub* root = controller->RootHub();
        root->SetDevNode(devNode);
        root->SetDevicePath(path);
        // The root hub has the path now; cleared so that the release below does not free it.
        path = nullptr;
        // A controller known only by its HCDn name has no device node yet; the parent node of its
        // root hub is the controller's.
        if (controller->DevNode() == 0) controller->SetDevNode(GetParentDevNode(devNode));
        root->Initialize();
      }
      MemFree(path);
      return;
    }
    AttachToParentPort(path, devNode, true, true);
  });
}

void clWinUsbHciList::EnumerateDevices(bool refreshParents) {
  ForEachInterface(kUsbDeviceInterfaceGuid, false, [this, refreshParents](char* path, DWORD devNode) {
    // An external hub has a USB device interface beside its hub interface: its device
    // node is in the tree as the hub, and a second object on its port would mark the
    // hub removed.
    clDevice* known = FindByDevNode(devNode);
    if (FindByName(path) || (known && known->Kind() == kKindUsbHub)) {
      MemFree(path);
      return;
    }
    AttachToParentPort(path, devNode, false, refreshParents);
  });
  // Devices on root ports are picked up separately, only in the pass that leaves the ports
  // unrefreshed.
  if (!refreshParents) AttachRootHubDevices();
}

// Takes over the path and hangs a new hub or device on the port whose driver key equals the
// node's. It changes the tree only when parent, key, port and a nonzero address are all there.
void clWinUsbHciList::AttachToParentPort(char* path, DWORD devNode, bool hub, bool refreshParent) {
  clWinUsbHub* parent = FindParentHub(devNode);
  char* key = parent ? GetDevNodeDriverKey(devNode) : nullptr;
  // A null key covers both cases, no parent hub and a node without a driver key.
  if (!key) {
    MemFree(path);
    return;
  }
  if (refreshParent) {
    // Must come before the search: a port can be found only by the driver key it currently holds.
    parent->RefreshPorts();
    parent->CloseHandles();
  }
  clWinUsbPort* port = parent->FindPortByDriverKey(key);
  const uint8_t address = port ? port->GetDeviceAddress() : 0;
  // Closed here, before the branches, so that no way out leaves the hub open.
  parent->CloseHandles();
  if (!port || address == 0) {
    // Address 0: the hub has not enumerated the device yet; a later refresh takes it.
    if (port) SetChanged(true);
    MemFree(path);
    MemFree(key);
    return;
  }
  clDevice* device = nullptr;
  if (hub) {
    auto* h = new (std::nothrow) clWinUsbHub();
    if (h) h->SetUsbAddress(address);
    device = h;
  } else {
    auto* d = new (std::nothrow) clWinUsbDevice();
    if (d) d->SetUsbAddress(address);
    device = d;
  }
  if (!device) {
    MemFree(path);
    MemFree(key);
    return;
  }
  // Attached before Initialize, because a device reaches its descriptor through its owner port.
  // From here on path and key belong to the device.
  port->AttachDevice(device);
  device->SetDevNode(devNode);
  device->SetDevicePath(path);
  device->SetDriverKey(key);
  device->Initialize();
  SetChanged(true);
}

// Goes through the ports of the present root hubs only; ports of external hubs are not visited.
void clWinUsbHciList::AttachRootHubDevices() {
  for (clDevice* d = First(); d; d = d->Next()) {
    clUsbHub* root = d->IsRemoved() ? nullptr : static_cast<clUsbHci*>(d)->RootHub();
    if (!root || root->IsRemoved()) continue;
    for (clUsbPort* port = root->FirstPort(); port; port = clUsbHub::NextPort(port)) {
      if (auto* p = dynamic_cast<clWinUsbPort*>(port)) p->AttachRootPortDevice();
    }
  }
}
