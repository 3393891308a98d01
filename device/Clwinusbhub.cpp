/*
 * Reads a hub's descriptor and its ports' state through one shared handle, and notices when the
 * hub has gone. GetHandle opens that handle on demand and the ports borrow it through their hub,
 * so Initialize, CheckPresence and ReadNodeDescriptor close it once their requests are done.
 * Initialize lets the base class run first, because RefreshPorts needs ports to work on.
 */
#include "device/Clwinusbhub.h"

#include <cstring>
#include <new>

#include "common/Memutil.h"
#include "device/Cfgmgrfun.h"
#include "device/Clwinusbport.h"
#include "device/Devicefun.h"

clWinUsbHub::~clWinUsbHub() { CloseHandles(); }

const char* clWinUsbHub::GetFriendlyName() { return DevNodeDescription(); }

const char* clWinUsbHub::GetDriverKey() { return DevNodeDriverKey(); }

HANDLE clWinUsbHub::GetHandle() {
  // A failed open leaves the invalid value in place, so the next call tries again.
  if (handle_ == INVALID_HANDLE_VALUE && GetDevicePath()) handle_ = OpenDevice(GetDevicePath());
  return handle_;
}

void clWinUsbHub::CloseHandles() {
  CloseDevice(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

void clWinUsbHub::Initialize() {
  clUsbGenHub::Initialize();
  RefreshPorts();
  CloseHandles();
}

void clWinUsbHub::CheckPresence() {
  if (IsDevicePresent(GetDevicePath())) return;
  MarkSubtreeRemoved();
  // The port's refresh may open the parent hub's handle, hence the close after it. A root hub has
  // no parent port and stops after the marking.
  if (clUsbPort* port = GetParentPort()) {
    port->RefreshConnection();
    if (clUsbHub* hub = port->GetHub()) hub->CloseHandles();
  }
}

clUsbPort* clWinUsbHub::NewPort() { return new (std::nothrow) clWinUsbPort(); }

bool clWinUsbHub::Eject() {
  // A handle of our own that is still open could make the system refuse the ejection.
  CloseHandles();
  return DevNode() != 0 && EjectDevNode(DevNode());
}

bool clWinUsbHub::ReadNodeDescriptor(bool typeTest) {
  uint8_t* descriptor = GetNodeInformation(GetHandle());
  CloseHandles();
  if (descriptor && typeTest && descriptor[1] != kHubDescriptorType) {
    MemFree(descriptor);
    descriptor = nullptr;
  }
  SetHubDescriptor(descriptor);
  return descriptor != nullptr;
}

bool clWinUsbHub::ReadHubDescriptor() { return ReadNodeDescriptor(true); }

const uint8_t* clWinUsbHub::GetOwnDeviceDescriptor() {
  auto* port = dynamic_cast<clWinUsbPort*>(GetParentPort());
  const uint8_t* info = port ? port->ConnectionInfo() : nullptr;
  // The pointer lies inside the port's own buffer: the caller must not free it, and a later
  // refresh of the port can change the bytes.
  return info ? info + kConnectionDescriptorAt : nullptr;
}

clWinUsbPort* clWinUsbHub::FindPortByDriverKey(const char* driverKey) {
  if (!driverKey) return nullptr;
  for (clUsbPort* p = FirstPort(); p; p = NextPort(p)) {
    auto* port = dynamic_cast<clWinUsbPort*>(p);
    if (port && port->DriverKeyName() && _stricmp(port->DriverKeyName(), driverKey) == 0) return port;
  }
  return nullptr;
}
