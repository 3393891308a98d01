/*
 * Holds a device's three texts and matches the device by path or device node. The device owns each
 * text: a setter frees the one it replaces and the destructor frees the last.
 */
#include "device/Cldevice.h"

#include <cstring>

#include "common/Memutil.h"
#include "device/Cfgmgrfun.h"

clDevice::~clDevice() {
  MemFree(friendlyName_);
  MemFree(driverKey_);
  MemFree(devicePath_);
}

clDevice* clDevice::FindByName(const char* name) {
  if (!name || IsRemoved() || !devicePath_) return nullptr;
  return _stricmp(devicePath_, name) == 0 ? this : nullptr;
}

clDevice* clDevice::FindByDevNode(DWORD devNode) {
  if (devNode == 0 || IsRemoved() || devNode_ == 0) return nullptr;
  return devNode_ == devNode ? this : nullptr;
}

void clDevice::SetDevicePath(char* path) {
  // Without this test, setting the same pointer again would free the text and keep a dangling
  // pointer.
  if (path == devicePath_) return;
  MemFree(devicePath_);
  devicePath_ = path;
}

void clDevice::SetDriverKey(char* key) {
  if (key == driverKey_) return;
  MemFree(driverKey_);
  driverKey_ = key;
}

void clDevice::SetFriendlyName(char* name) {
  if (name == friendlyName_) return;
  MemFree(friendlyName_);
  friendlyName_ = name;
}

const char* clDevice::DevNodeDriverKey() {
  // A null result is not remembered, so the next call asks the device node again.
  if (!driverKey_) driverKey_ = GetDevNodeDriverKey(devNode_);
  return driverKey_;
}

const char* clDevice::DevNodeDescription() {
  if (!friendlyName_) friendlyName_ = GetDevNodeDescriptionA(devNode_);
  return friendlyName_;
}
