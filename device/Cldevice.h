// Base of every device the suite follows: disk, drive letter, HID device, USB host
// controller, hub and USB device. A device is a list itself, so that it can own child
// items (a hub its ports, an NT drive its disk extents).
//
// A device that disappears is never deleted on the spot: only its removed flag is set,
// and the device map deletes it after it has reported the removal. Look-ups skip
// removed devices, so a device that comes back is listed as a new object.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/Clorvuobjectlist.h"

// Device kinds, held by every device and every device list.
enum : uint16_t {
  kKindNone = 0,  // base classes, USB ports
  kKindDisk = 1,
  kKindDrive = 2,
  kKindHid = 3,
  kKindUsbHci = 4,
  kKindUsbHub = 5,
  kKindUsbDevice = 6,
  kKindCdrom = 7,  // accepted as a drive's parent; no list creates one
};

class clDevice : public clOrvuObjectList {
 public:
  clDevice() = default;
  // Frees the three texts, then the list base deletes the child items it owns.
  ~clDevice() override;

  // Interface path, upper case, without "\\?\" or "\\.\"; null when the device was not
  // found through a device interface.
  virtual const char* GetDevicePath() { return devicePath_; }
  virtual const char* GetFriendlyName() { return friendlyName_; }
  virtual const char* GetDriverKey() { return driverKey_; }
  virtual void SetRemoved(uint8_t removed) { removed_ = removed; }
  // This device when it is present and its path equals the name ignoring case.
  virtual clDevice* FindByName(const char* name);
  // This device when it is present and has that (non-zero) device node.
  virtual clDevice* FindByDevNode(DWORD devNode);
  // Periodic work on idle ticks.
  virtual void Poll() {}
  // Closes every handle the device holds open.
  virtual void CloseHandles() {}
  // Reads the identity of a newly created device.
  virtual void Initialize() {}
  virtual void UpdateNumber() {}
  // Tests whether the device is still there and marks it removed when it is not.
  virtual void CheckPresence() {}
  // Links to the candidate when it is this device's parent; true when linked.
  virtual bool AttachToParent(clDevice* candidate) { return false; }
  // When the device is this device's linked parent: drops the link, marks this device
  // removed and returns true.
  virtual bool DetachFromParent(clDevice* device) { return false; }
  // When the device is this device's linked parent: closes this device's handles, true.
  virtual bool CloseForParent(clDevice* device) { return false; }

  // The next device of the same list, or null.
  clDevice* Next() const { return static_cast<clDevice*>(clOrvuObject::Next()); }
  bool IsRemoved() const { return removed_ != 0; }
  // Free the old text and take ownership of a text from MemAllocZero.
  void SetDevicePath(char* path);
  void SetDriverKey(char* key);

  uint16_t Kind() const { return kind_; }
  DWORD DevNode() const { return devNode_; }
  void SetDevNode(DWORD devNode) { devNode_ = devNode; }
  int32_t Number() const { return number_; }
  void SetNumber(int32_t number) { number_ = number; }
  // Set by the device map once it reported the arrival; cleared by a class that links
  // the device to its parent, so that the arrival is reported again.
  bool IsAnnounced() const { return announced_ != 0; }
  void SetAnnounced(bool announced) { announced_ = announced ? 1 : 0; }

 protected:
  void SetFriendlyName(char* name);
  // The driver key field, read from the device node on first use and kept.
  const char* DevNodeDriverKey();
  // The friendly name field, read from the device node's description on first use and
  // kept.
  const char* DevNodeDescription();
  void SetKind(uint16_t kind) { kind_ = kind; }

 private:
  char* devicePath_ = nullptr;
  char* friendlyName_ = nullptr;
  char* driverKey_ = nullptr;
  uint8_t removed_ = 1;
  uint16_t kind_ = kKindNone;
  DWORD devNode_ = 0;
  int32_t number_ = -1;
  uint8_t announced_ = 0;
};
