// Base of every item the suite keeps in a list: pages, languages, devices, folders,
// tray icons, setup items. The links live in the item, so an item sits in at most one
// list at a time; the owner is the list that will destroy it.
#pragma once

class clOrvuObjectList;

class clOrvuObject {
 public:
  clOrvuObject() = default;
  clOrvuObject(const clOrvuObject&) = delete;
  clOrvuObject& operator=(const clOrvuObject&) = delete;
  // Ends the object only: it neither unlinks the item nor touches its list.
  virtual ~clOrvuObject() = default;

  // Display name as an 8-bit text; null here, lists and devices override it.
  virtual const char* GetName() { return nullptr; }
  // Keeps its slot; nothing overrides or calls it.
  virtual int ReservedQuery() { return 0; }

  bool IsList() const { return isList_; }
  clOrvuObject* Prev() const { return prev_; }
  clOrvuObject* Next() const { return next_; }
  clOrvuObjectList* Owner() const { return owner_; }
  void SetOwner(clOrvuObjectList* owner) { owner_ = owner; }

 protected:
  explicit clOrvuObject(bool isList) : isList_(isList) {}

 private:
  friend class clOrvuObjectList;
  bool isList_ = false;
  clOrvuObject* prev_ = nullptr;
  clOrvuObject* next_ = nullptr;
  clOrvuObjectList* owner_ = nullptr;
};
