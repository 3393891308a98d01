/*
 * Walks the device lists in tree order and passes each call on to the lists or the devices in
 * them. The removal and query-remove notifications first search the lists for a path or device
 * node, and the first list that knows it ends the search. A removal only marks the device and
 * flags its list as changed; no device is deleted or unlinked here.
 */
#include "device/Cldevicetree.h"

void clDeviceTree::AddList(clDeviceList* list) {
  if (!list) return;
  Append(list);
  list->SetOwner(this);
}

clDeviceList* clDeviceTree::FindList(uint16_t kind) const {
  for (clDeviceList* l = First(); l; l = NextList(l)) {
    if (l->Kind() == kind) return l;
  }
  return nullptr;
}

void clDeviceTree::LinkAll() {
  for (clDeviceList* l = First(); l; l = NextList(l)) LinkList(l);
}

void clDeviceTree::LinkList(clDeviceList* list) {
  for (clDeviceList* other = First(); other; other = NextList(other)) {
    // One call links in a single direction. LinkAll gets both by calling this for each list: with
    // lists A and B it runs B->LinkTo(A), then A->LinkTo(B).
    if (other != list) other->LinkTo(list);
  }
}

void clDeviceTree::RefreshAll() {
  for (clDeviceList* l = First(); l; l = NextList(l)) l->Refresh();
}

void clDeviceTree::EnumerateAll() {
  for (clDeviceList* l = First(); l; l = NextList(l)) l->Enumerate();
}

void clDeviceTree::PollAll() {
  for (clDeviceList* l = First(); l; l = NextList(l)) l->PollAll();
}

void clDeviceTree::MarkAllRemoved() {
  for (clDeviceList* l = First(); l; l = NextList(l)) l->MarkAllRemoved();
}

clDevice* clDeviceTree::FindByName(const char* path, clDeviceList** list) const {
  for (clDeviceList* l = First(); l; l = NextList(l)) {
    // *list is written only on a hit, so callers may read it only when a device came back.
    if (clDevice* d = l->FindByName(path)) {
      *list = l;
      return d;
    }
  }
  return nullptr;
}

clDevice* clDeviceTree::FindByDevNode(DWORD devNode, clDeviceList** list) const {
  for (clDeviceList* l = First(); l; l = NextList(l)) {
    if (clDevice* d = l->FindByDevNode(devNode)) {
      *list = l;
      return d;
    }
  }
  return nullptr;
}

void clDeviceTree::InterfaceRemoved(const char* path) {
  clDeviceList* list;
  if (clDevice* d = FindByName(path, &list)) {
    d->SetRemoved(1);
    list->SetChanged(true);
  }
}

void clDeviceTree::DevNodeRemoved(DWORD devNode) {
  clDeviceList* list;
  if (clDevice* d = FindByDevNode(devNode, &list)) {
    d->SetRemoved(1);
    list->SetChanged(true);
  }
}

void clDeviceTree::QueryRemoveByName(const char* path) {
  clDeviceList* list;
  if (clDevice* d = FindByName(path, &list)) d->CloseHandles();
}

void clDeviceTree::QueryRemoveByDevNode(DWORD devNode) {
  clDeviceList* list;
  if (clDevice* d = FindByDevNode(devNode, &list)) d->CloseHandles();
}

void clDeviceTree::CloseAttached(clDevice* device) {
  if (!device) return;
  for (clDeviceList* l = First(); l; l = NextList(l)) {
    for (clDevice* child = l->First(); child; child = child->Next()) {
      // CloseForParent closes the child's handles and returns true only if the child hangs on this
      // device, so the recursion follows real parent links, such as USB device to disk to drive. A
      // removed child is skipped together with whatever hangs on it.
      if (!child->IsRemoved() && child->CloseForParent(device)) CloseAttached(child);
    }
  }
}
