/*
 * Keeps the links between components: ownership, and the notices given when a component is
 * destroyed. Both kinds of link are stored on both sides, so whichever component goes first can
 * take its pointer out of the other one's list.
 */
#include "ui/Component.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->Insert(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) owner_->Unlink(this);
  // Each side of a free notification is linked to the other; the other one is told.
  while (!notified_.empty()) {
    TComponent* other = notified_.back();
    notified_.pop_back();
    other->notified_.erase(std::remove(other->notified_.begin(), other->notified_.end(), this),
                           other->notified_.end());
    // Derived destructors have already run, so the receiver may compare this pointer but must not
    // use it as its derived type.
    other->Notification(this, opRemove);
  }
}

void TComponent::FreeNotification(TComponent* other) {
  if (!other || other == this) return;
  // Each list holds a component at most once, however often it asks.
  if (std::find(notified_.begin(), notified_.end(), other) == notified_.end()) notified_.push_back(other);
  if (std::find(other->notified_.begin(), other->notified_.end(), this) == other->notified_.end()) {
    other->notified_.push_back(this);
  }
}

// Cuts the link both ways: a request the other component made about this one is dropped too.
void TComponent::RemoveFreeNotification(TComponent* other) {
  if (!other) return;
  notified_.erase(std::remove(notified_.begin(), notified_.end(), other), notified_.end());
  other->notified_.erase(std::remove(other->notified_.begin(), other->notified_.end(), this),
                         other->notified_.end());
}

void TComponent::DestroyComponents() {
  // Each destroyed component unlinks itself from this list, so take from the back.
  while (!components_.empty()) delete components_.back();
}

void TComponent::Insert(TComponent* c) {
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::Unlink(TComponent* c) {
  components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
  c->owner_ = nullptr;
}
