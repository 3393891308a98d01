/*
 * Runs presence tests, polling, look-ups and parent links over the devices of one list. Refresh
 * tests the listed devices before it enumerates, so those found gone are already flagged when
 * Enumerate runs. Linking goes through LinkDeviceToList, and the changed flags that these steps
 * set decide whether LinkTo does any work.
 */
#include "device/Cldevicelist.h"

#include <cstring>

void clDeviceList::CheckAll() {
  for (clDevice* d = First(); d; d = d->Next()) {
    d->CheckPresence();
    // A device that was removed earlier sets the flag again on each pass, for as long as it stays
    // in the list.
    if (d->IsRemoved()) SetChanged(true);
  }
}

void clDeviceList::Refresh() {
  CheckAll();
  Enumerate();
}

void clDeviceList::PollAll() {
  for (clDevice* d = First(); d; d = d->Next()) {
    if (!d->IsRemoved()) d->Poll();
  }
}

void clDeviceList::Delete(clDevice* device) {
  if (!device) return;
  // The device leaves the list first, so OnListChanged sees the list without it while the object
  // still exists.
  Remove(device);
  OnListChanged();
  delete device;
}

bool clDeviceList::IsGone(clDevice* device) {
  if (!device || device->IsRemoved()) return true;
  device->CheckPresence();
  return device->IsRemoved();
}

void clDeviceList::LinkTo(clDeviceList* other) {
  if (!other || (!IsChanged() && !other->IsChanged())) return;
  for (clDevice* d = First(); d; d = d->Next()) LinkDeviceToList(d, other);
}

clDevice* clDeviceList::FindByName(const char* name) {
  if (!name) return nullptr;
  for (clDevice* d = First(); d; d = d->Next()) {
    if (clDevice* found = d->FindByName(name)) return found;
  }
  return nullptr;
}

clDevice* clDeviceList::FindByDevNode(DWORD devNode) {
  if (devNode == 0) return nullptr;
  for (clDevice* d = First(); d; d = d->Next()) {
    if (clDevice* found = d->FindByDevNode(devNode)) return found;
  }
  return nullptr;
}

clDevice* clDeviceList::FindByDriverKey(const char* key) {
  if (!key) return nullptr;
  for (clDevice* d = First(); d; d = d->Next()) {
    if (d->IsRemoved()) continue;
    const char* own = d->GetDriverKey();
    if (own && _stricmp(own, key) == 0) return d;
  }
  return nullptr;
}

clDevice* clDeviceList::AddNewDevice() {
  auto* device = static_cast<clDevice*>(AddNew());
  if (!device) return nullptr;
  SetChanged(true);
  // A device is constructed with its removed flag set; until it is cleared, PollAll and the
  // look-ups pass it over.
  device->SetRemoved(0);
  OnListChanged();
  return device;
}

void clDeviceList::MarkAllRemoved() {
  for (clDevice* d = First(); d; d = d->Next()) d->SetRemoved(1);
}

void clDeviceList::AttachTo(clDevice* parent) {
  for (clDevice* d = First(); d; d = d->Next()) {
    // The flag set is that of the list holding the child, not the parent's list.
    if (!d->IsRemoved() && d->AttachToParent(parent)) SetChanged(true);
  }
}

void clDeviceList::DetachFrom(clDevice* parent) {
  for (clDevice* d = First(); d; d = d->Next()) {
    if (!d->IsRemoved() && d->DetachFromParent(parent)) SetChanged(true);
  }
}

void LinkDeviceToList(clDevice* device, clDeviceList* list) {
  if (!device || !list) return;
  if (device->IsRemoved()) {
    list->DetachFrom(device);
  } else {
    list->AttachTo(device);
  }
}
