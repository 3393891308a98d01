// The device lists of one device map, owned by the tree, in the order in which the map
// created them. That order is the order of linking and of synchronisation.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/Clorvuobjectlist.h"
#include "device/Cldevicelist.h"

class clDeviceTree : public clOrvuObjectList {
 public:
  // Appends a list with the tree as its owner.
  void AddList(clDeviceList* list);
  clDeviceList* First() const { return static_cast<clDeviceList*>(clOrvuObjectList::First()); }
  static clDeviceList* NextList(const clDeviceList* list) { return static_cast<clDeviceList*>(list->Next()); }

  clDeviceList* FindList(uint16_t kind) const;
  // Links every list to every other list: each ordered pair once per call, so a parent
  // in any list reaches the children in every other list.
  void LinkAll();
  // Offers the devices of every other list as parents to the devices of this one.
  void LinkList(clDeviceList* list);
  void RefreshAll();
  void EnumerateAll();
  void PollAll();
  void MarkAllRemoved();
  // A remove-complete notification: the first device found (in tree order) is marked
  // removed and its tree-level list changed.
  void InterfaceRemoved(const char* path);
  void DevNodeRemoved(DWORD devNode);
  // A query-remove notification: the first device found closes its handles.
  void QueryRemoveByName(const char* path);
  void QueryRemoveByDevNode(DWORD devNode);
  // Closes the handles of every present device that hangs on the device, and of the
  // devices that hang on those, down the whole chain.
  void CloseAttached(clDevice* device);

 private:
  clDevice* FindByName(const char* path, clDeviceList** list) const;
  clDevice* FindByDevNode(DWORD devNode, clDeviceList** list) const;
};
