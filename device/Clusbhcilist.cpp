/*
 * Keeps the list of host controllers and their hub trees current. Enumerate fills it, while
 * Refresh first checks what is already held and then enumerates again. Findings set the list's
 * changed flag, which LinkTo uses to skip needless work.
 */
#include "device/Clusbhcilist.h"

#include "device/Clusbhci.h"
#include "device/Clusbhub.h"

clUsbHci* clUsbHciList::FirstController() const { return static_cast<clUsbHci*>(First()); }

void clUsbHciList::CheckAll() {
  for (clDevice* d = First(); d; d = d->Next()) {
    auto* controller = static_cast<clUsbHci*>(d);
    controller->CheckPresence();
    // A removed controller settles the test at once, so its subtree is not checked.
    if (controller->IsRemoved() || (controller->RootHub() && controller->RootHub()->CheckSubtree())) {
      SetChanged(true);
    }
  }
}

void clUsbHciList::Enumerate() {
  EnumerateControllers();
  EnumerateHubs();
  EnumerateDevices(true);
}

void clUsbHciList::Refresh() {
  CheckAll();
  EnumerateControllers();
  EnumerateHubs();
  RefreshRootPorts();
  EnumerateDevices(false);
}

void clUsbHciList::RefreshRootPorts() {
  for (clDevice* d = First(); d; d = d->Next()) {
    clUsbHub* root = d->IsRemoved() ? nullptr : static_cast<clUsbHci*>(d)->RootHub();
    if (!root) continue;
    if (root->RefreshPorts()) SetChanged(true);
    root->CloseHandles();
  }
}

void clUsbHciList::LinkTo(clDeviceList* other) {
  // Links are renewed when either list has changed, since both ends of a link matter.
  if (!other || (!IsChanged() && !other->IsChanged())) return;
  for (clDevice* d = First(); d; d = d->Next()) {
    LinkDeviceToList(d, other);
    if (clUsbHub* root = static_cast<clUsbHci*>(d)->RootHub()) root->LinkTree(other);
  }
}

void clUsbHciList::AddController(clUsbHci* controller) {
  if (!controller) return;
  Append(controller);
  controller->SetOwner(this);
  controller->SetRemoved(0);
  SetChanged(true);
  controller->Initialize();
  // Called last, when the controller has its owner and its Initialize has run.
  OnListChanged();
}
