/*
 * Builds the controller list and, on each synchronisation, walks from a controller through its
 * root hub and ports to nested hubs, reporting arrivals downwards. A departure is reported for the
 * nested devices first and for the node itself last. A node is unlinked or deleted after its
 * reports succeed; a refused report leaves it in place and marks the list changed.
 */
#include "device/Tclwinusbmap.h"

#include <new>

#include "device/Cldevicetree.h"
#include "device/Clusbdevice.h"
#include "device/Clusbhci.h"
#include "device/Clusbhub.h"
#include "device/Clusbport.h"
#include "device/Clwinusbhcilist.h"

bool TclWinUsbMap::CreateLists() {
  if (!TclWinMap::CreateLists()) return false;
  auto* list = new (std::nothrow) clWinUsbHciList();
  if (!list) return false;
  Tree()->AddList(list);
  return true;
}

void TclWinUsbMap::RegisterNotifications() {
  auto* list = dynamic_cast<clWinUsbHciList*>(FindMapNode(Tree(), kKindUsbHci));
  if (!list) return;
  TclWinMap::RegisterNotifications();
  if (Window()) RegisterUsbNotifications(list, Window()->GetHandle());
}

void TclWinUsbMap::SyncDevice(clDeviceList* list, clDevice* device) {
  if (device->Kind() == kKindUsbHci) {
    SyncController(list, static_cast<clUsbHci*>(device));
  } else {
    TclWinMap::SyncDevice(list, device);
  }
}

void TclWinUsbMap::SyncController(clDeviceList* list, clUsbHci* controller) {
  if (controller->IsRemoved()) {
    // The order matters: a false from ReportNested skips the controller's own report, and the
    // controller is deleted only when both succeed.
    if (ReportNested(controller) && DoDeviceRemoved(controller)) {
      DeleteDevice(list, controller);
    } else {
      list->SetChanged(true);
    }
    return;
  }
  if (!DoDeviceArrived(controller)) {
    list->SetChanged(true);
    return;
  }
  clUsbHub* root = controller->RootHub();
  if (!root) return;
  if (!root->IsRemoved()) {
    SyncHub(list, root);
  } else if (ReportNested(root) && DoDeviceRemoved(root)) {
    ReleaseLinks(root);
    controller->DeleteRootHub();
  } else {
    list->SetChanged(true);
  }
}

void TclWinUsbMap::SyncHub(clDeviceList* list, clUsbHub* hub) {
  // A hub whose arrival is refused stops the walk here, so nothing below it is announced before
  // the hub itself.
  if (!DoDeviceArrived(hub)) {
    list->SetChanged(true);
    return;
  }
  for (clUsbPort* port = hub->FirstPort(); port; port = clUsbHub::NextPort(port)) SyncPort(list, port);
}

void TclWinUsbMap::SyncPort(clDeviceList* list, clUsbPort* port) {
  // The flag is cleared after the callback, which can still see it set. With no callback assigned
  // it stays set.
  if (port->IsChanged() && OnPortChanged.Assigned()) {
    OnPortChanged(this, port);
    port->SetChanged(false);
  }
  clDevice* attached = port->GetAttached();
  if (!attached) {
    if (!port->First()) return;
    // Two passes: all removals are reported before any link is released. If the second of two
    // devices refuses, the first has been reported but both are still on the port.
    for (clDevice* d = port->First(); d; d = d->Next()) {
      if (!ReportNested(d) || !DoDeviceRemoved(d)) {
        list->SetChanged(true);
        return;
      }
    }
    for (clDevice* d = port->First(); d; d = d->Next()) ReleaseLinks(d);
    port->Clear();
    return;
  }
  if (!DoDeviceArrived(attached)) {
    list->SetChanged(true);
  } else if (attached->Kind() == kKindUsbHub) {
    // SyncHub and SyncPort call each other, so the recursion is as deep as the hubs are chained.
    SyncHub(list, static_cast<clUsbHub*>(attached));
  }
}

bool TclWinUsbMap::SafeRemove(clDevice* device) {
  if (!device) return false;
  if (device->Kind() == kKindUsbHub) return static_cast<clUsbHub*>(device)->Eject();
  if (device->Kind() == kKindUsbDevice) {
    // An open handle on the device can make Windows veto the eject, so this has to come first.
    if (Tree()) Tree()->CloseAttached(device);
    return static_cast<clUsbDevice*>(device)->Eject();
  }
  return TclWinMap::SafeRemove(device);
}
