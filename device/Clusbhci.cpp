/*
 * Passes removal, polling and searches from a host controller down to the root hub it owns.
 */
#include "device/Clusbhci.h"

#include "device/Clusbhub.h"

clUsbHci::~clUsbHci() { DeleteRootHub(); }

void clUsbHci::SetRemoved(uint8_t removed) {
  clDevice::SetRemoved(removed);
  // Only removal spreads downwards; clearing the mark leaves the subtree as it is.
  if (removed && rootHub_) rootHub_->MarkSubtreeRemoved();
}

void clUsbHci::Poll() {
  if (rootHub_) rootHub_->Poll();
}

clDevice* clUsbHci::FindByName(const char* name) {
  if (clDevice* found = clDevice::FindByName(name)) return found;
  return rootHub_ ? rootHub_->FindByName(name) : nullptr;
}

clDevice* clUsbHci::FindByDevNode(DWORD devNode) {
  if (clDevice* found = clDevice::FindByDevNode(devNode)) return found;
  return rootHub_ ? rootHub_->FindByDevNode(devNode) : nullptr;
}

void clUsbHci::DeleteRootHub() {
  delete rootHub_;
  rootHub_ = nullptr;
}

void clUsbHci::SetRootHub(clUsbHub* hub) {
  // Without this test, setting the held hub again would delete it and keep a dangling pointer.
  if (hub == rootHub_) return;
  DeleteRootHub();
  rootHub_ = hub;
  if (hub) hub->SetOwner(this);
}
