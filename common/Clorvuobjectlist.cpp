/*
 * Links items through the pointers they carry themselves, so linking allocates nothing. Insertions
 * and removals keep both directions in step, and Clear uses each item's owner to decide between
 * destroying and merely releasing it.
 */
#include "common/Clorvuobjectlist.h"

clOrvuObjectList::~clOrvuObjectList() { Clear(); }

// No tail pointer is kept, so this walks the whole list, and every Append pays for that walk.
clOrvuObject* clOrvuObjectList::Last() const {
  clOrvuObject* item = head_;
  while (item && item->next_) item = item->next_;
  return item;
}

int clOrvuObjectList::Count() const {
  int n = 0;
  for (clOrvuObject* item = head_; item; item = item->next_) ++n;
  return n;
}

int clOrvuObjectList::IndexOf(const clOrvuObject* item) const {
  if (!item) return -1;
  int i = 0;
  for (clOrvuObject* p = head_; p; p = p->next_, ++i)
    if (p == item) return i;
  return -1;
}

void clOrvuObjectList::InsertFirst(clOrvuObject* item) {
  if (!item) return;
  item->prev_ = nullptr;
  item->next_ = head_;
  if (head_) head_->prev_ = item;
  head_ = item;
}

void clOrvuObjectList::InsertAfter(clOrvuObject* item, clOrvuObject* predecessor) {
  if (!item) return;
  if (!predecessor) {
    InsertFirst(item);
    return;
  }
  item->prev_ = predecessor;
  item->next_ = predecessor->next_;
  // The old successor must be relinked while item->next_ still leads to it; at the end of the list
  // there is none.
  if (item->next_) item->next_->prev_ = item;
  predecessor->next_ = item;
}

void clOrvuObjectList::Append(clOrvuObject* item) { InsertAfter(item, Last()); }

void clOrvuObjectList::Remove(clOrvuObject* item) {
  if (!item) return;
  if (item == head_) {
    head_ = item->next_;
    if (head_) head_->prev_ = nullptr;
  } else if (item->prev_) {
    item->prev_->next_ = item->next_;
    if (item->next_) item->next_->prev_ = item->prev_;
  }
  item->prev_ = nullptr;
  item->next_ = nullptr;
}

void clOrvuObjectList::Clear() {
  while (head_) {
    clOrvuObject* item = head_;
    // The head moves on before the delete, since the item's link cannot be read afterwards.
    head_ = item->next_;
    if (item->owner_ == this) {
      delete item;
    } else {
      item->prev_ = nullptr;
      item->next_ = nullptr;
    }
  }
}

clOrvuObject* clOrvuObjectList::AddNew() {
  clOrvuObject* item = NewItem();
  if (!item) return nullptr;
  Append(item);
  item->owner_ = this;
  return item;
}
