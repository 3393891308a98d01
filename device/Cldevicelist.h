// The devices of one kind, owned by the list. The list checks, enumerates, polls and
// deletes its devices and links them to parents in other lists. Its changed flag is set
// whenever a device is added, found gone, attached or detached, and is cleared only by
// the device map's synchronisation once it has handled the list.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/Clorvuobjectlist.h"
#include "device/Cldevice.h"

class clDeviceList : public clOrvuObjectList {
 public:
  // Called after a device was added or deleted.
  virtual void OnListChanged() {}
  // A hook that is empty in every class.
  virtual void NotificationHook() {}
  // Runs every device's presence test (removed ones included); the list is changed when
  // a device is removed afterwards.
  virtual void CheckAll();
  // Adds the devices that are present and not listed yet.
  virtual void Enumerate() {}
  // CheckAll, then Enumerate.
  virtual void Refresh();
  // Polls every present device.
  virtual void PollAll();
  // Unlinks the device, calls OnListChanged, then destroys the device.
  virtual void Delete(clDevice* device);
  // True for null or a removed device; otherwise runs the device's presence test.
  virtual bool IsGone(clDevice* device);
  // Offers this list's devices as parents to the other list's devices, when either list
  // has changed.
  virtual void LinkTo(clDeviceList* other);

  clDevice* First() const { return static_cast<clDevice*>(clOrvuObjectList::First()); }
  // The first present device that answers to the name, device node or driver key.
  clDevice* FindByName(const char* name);
  clDevice* FindByDevNode(DWORD devNode);
  clDevice* FindByDriverKey(const char* key);
  // A new device of the list's class, appended, owned and present; null when none can be
  // made. The caller fills in its identity and calls Initialize.
  clDevice* AddNewDevice();
  // Marks every device removed; the changed flag is left as it is.
  void MarkAllRemoved();
  // Offers the parent to every present device of the list; an accepted link, or a
  // detach from a removed parent, marks the list changed.
  void AttachTo(clDevice* parent);
  void DetachFrom(clDevice* parent);

  uint16_t Kind() const { return kind_; }
  bool IsChanged() const { return changed_ != 0; }
  void SetChanged(bool changed) { changed_ = changed ? 1 : 0; }

 protected:
  void SetKind(uint16_t kind) { kind_ = kind; }

 private:
  uint16_t kind_ = kKindNone;
  uint8_t changed_ = 0;
};

// A removed device makes the list detach from it, a present one makes the list attach to
// it; nothing when either is null.
void LinkDeviceToList(clDevice* device, clDeviceList* list);
