/*
 * Steps through the items in list order and refuses duplicates on entry. Progress lives in the
 * items themselves, so the sums can be read from OnStep during a run. An item of one step takes
 * two passes, one to perform it and one to move on.
 */
#include "installer/Clsetuplist.h"

#include "installer/Clsetupitem.h"

int clSetupList::Run() {
  cancelRequested_ = false;
  currentItem_ = static_cast<clSetupItem*>(First());
  while (currentItem_) {
    if (!currentItem_->IsFinished()) {
      int rc = currentItem_->DoStep();
      if (rc != 0) {
        if (!continueOnError_) return rc;
        // Skip makes the item count as finished, so the next pass moves on.
        currentItem_->Skip();
      }
    } else {
      if (currentItem_->RestartNeeded()) restartNeeded_ = true;
      currentItem_ = static_cast<clSetupItem*>(currentItem_->Next());
    }
    OnStep();
    if (cancelRequested_) return kSetupCancelled;
  }
  return 0;
}

void clSetupList::AddItem(clSetupItem* item) {
  if (!item) return;
  for (clOrvuObject* o = First(); o; o = o->Next()) {
    if (static_cast<clSetupItem*>(o)->IsSame(item)) {
      // The caller's pointer is dead after this.
      delete item;
      return;
    }
  }
  Append(item);
  item->SetOwner(this);
}

int clSetupList::GetTotalSteps() const {
  int total = 0;
  for (clOrvuObject* o = First(); o; o = o->Next()) total += static_cast<clSetupItem*>(o)->TotalSteps();
  return total;
}

int clSetupList::GetDoneSteps() const {
  int done = 0;
  for (clOrvuObject* o = First(); o; o = o->Next()) done += static_cast<clSetupItem*>(o)->DoneSteps();
  return done;
}
