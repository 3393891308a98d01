// Head of an intrusive doubly linked list of clOrvuObject items. A list is itself an
// item, so lists nest (the device tree holds one list per kind, a folder its children).
// The owner rule: Clear and the destructor destroy exactly the linked items whose owner
// is this list; linking never changes an owner.
#pragma once

#include "common/Clorvuobject.h"

class clOrvuObjectList : public clOrvuObject {
 public:
  clOrvuObjectList() : clOrvuObject(true) {}
  ~clOrvuObjectList() override;

  clOrvuObject* First() const { return head_; }
  clOrvuObject* Last() const;
  int Count() const;
  int IndexOf(const clOrvuObject* item) const;

  void InsertFirst(clOrvuObject* item);
  void InsertAfter(clOrvuObject* item, clOrvuObject* predecessor);
  void Append(clOrvuObject* item);
  // Unlinks the item; never destroys it and never changes its owner.
  void Remove(clOrvuObject* item);
  // Empties the list, destroying the items it owns. Every dropped item, owned by
  // someone else, leaves with its links cleared so that a later Remove is harmless.
  void Clear();

  // Factory of the list's item class; none in the base class.
  virtual clOrvuObject* NewItem() { return nullptr; }
  // NewItem, Append, and this list becomes the owner. Null when NewItem gives none.
  virtual clOrvuObject* AddNew();

 private:
  clOrvuObject* head_ = nullptr;
};
