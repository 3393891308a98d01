/*
 * Represents one host controller through a handle that is opened on demand. Initialize must run
 * before CreateRootHub and GetUsbVersion, because both depend on the root hub name it stores.
 */
#include "device/Clwinusbhci.h"

#include <new>

#include "common/Memutil.h"
#include "common/Registryutil.h"
#include "device/Clwinusbroothub.h"
#include "device/Devicefun.h"
#include "device/Usbhubfun.h"

clWinUsbHci::~clWinUsbHci() {
  CloseHandles();
  MemFree(rootHubName_);
}

const char* clWinUsbHci::GetFriendlyName() {
  if (const char* name = DevNodeDescription()) return name;
  // The driver key leads to the registry description, which is stored in the base class and
  // returned from there.
  SetFriendlyName(GetDriverDescription(GetDriverKey()));
  return clUsbHci::GetFriendlyName();
}

const char* clWinUsbHci::GetDriverKey() { return DevNodeDriverKey(); }

HANDLE clWinUsbHci::GetHandle() {
  if (handle_ == INVALID_HANDLE_VALUE && GetDevicePath()) handle_ = OpenDevice(GetDevicePath());
  return handle_;
}

void clWinUsbHci::CloseHandles() {
  CloseDevice(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

void clWinUsbHci::Initialize() {
  // The old name is freed first, so Initialize can run again without losing memory.
  MemFree(rootHubName_);
  rootHubName_ = GetRootHubName(GetHandle());
  CloseHandles();
}

void clWinUsbHci::CheckPresence() {
  if (!IsDevicePresent(GetDevicePath())) SetRemoved(1);
}

bool clWinUsbHci::CreateRootHub() {
  // Without a name no hub interface could be matched to this controller, so no hub is made.
  if (!rootHubName_) return false;
  auto* hub = new (std::nothrow) clWinUsbRootHub();
  if (!hub) return false;
  SetRootHub(hub);
  hub->SetRemoved(0);
  return true;
}

uint16_t clWinUsbHci::GetUsbVersion() { return RootHubUsbVersion(rootHubName_); }
