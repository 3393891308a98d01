/*
 * Tracks what is plugged into a hub port by asking the hub and keeping its last reply.
 * RefreshConnection is the one place where that reply and the driver key change; the other methods
 * read the held state, some after a refresh. AttachRootPortDevice then turns a held connection
 * into a device object, so it depends on an earlier refresh having fetched the driver key.
 */
#include "device/Clwinusbport.h"

#include <cstring>
#include <new>

#include "common/Memutil.h"
#include "device/Cfgmgrfun.h"
#include "device/Clwinusbdevice.h"
#include "device/Clwinusbhub.h"

clWinUsbPort::~clWinUsbPort() {
  MemFree(info_);
  MemFree(next_);
  MemFree(driverKeyName_);
}

HANDLE clWinUsbPort::GetHubHandle() {
  auto* hub = dynamic_cast<clWinUsbHub*>(GetHub());
  return hub ? hub->GetHandle() : INVALID_HANDLE_VALUE;
}

// A state was read once the port number stands in ConnectionIndex.
bool clWinUsbPort::HasState() const { return info_ && UsbLong(info_ + kConnectionIndexAt) != 0; }

uint32_t clWinUsbPort::ConnectionStatus() const {
  return HasState() ? UsbLong(info_ + kConnectionStatusAt) : kNoDeviceConnected;
}

const uint8_t* clWinUsbPort::ConnectionInfo() {
  if (!HasState()) RefreshConnection();
  return HasState() ? info_ : nullptr;
}

bool clWinUsbPort::RefreshConnection() {
  HANDLE hub = GetHubHandle();
  if (hub == INVALID_HANDLE_VALUE) return false;
  if (!info_) info_ = static_cast<uint8_t*>(MemAllocZero(kConnectionInfoSize));
  if (!next_) next_ = static_cast<uint8_t*>(MemAllocZero(kConnectionInfoSize));
  if (!info_ || !next_) return false;
  // A failed request touches only next_, so the state and driver key held before stay valid.
  if (!GetConnectionInformation(hub, Number(), next_, kConnectionInfoSize)) return false;
  // The first reading is compared with a zeroed info_. A reply that carries its port number
  // differs from that even on an empty port, so it is taken over and HasState becomes true.
  if (memcmp(next_, info_, kConnectionFixedSize) == 0) return true;
  // The copy comes before the status test, because ConnectionStatus reads info_. The old key is
  // dropped in either case, since another device may now be connected.
  memcpy(info_, next_, kConnectionInfoSize);
  MemFree(driverKeyName_);
  driverKeyName_ = nullptr;
  if (ConnectionStatus() == kDeviceConnected) {
    driverKeyName_ = GetConnectionDriverKeyName(hub, Number());
  } else {
    MarkItemsRemoved();
  }
  MarkChanged();
  return true;
}

bool clWinUsbPort::HasConnection() {
  if (!HasState()) RefreshConnection();
  return ConnectionStatus() != kNoDeviceConnected;
}

bool clWinUsbPort::GetDescriptor(const UsbSetupPacket* setup, void* buffer, uint32_t* length) {
  return GetDescriptorFromConnection(GetHubHandle(), Number(), setup, buffer, length);
}

uint8_t clWinUsbPort::GetDeviceAddress() {
  // The result is not tested: when the refresh fails, the address comes from the state held
  // before.
  RefreshConnection();
  return HasState() ? info_[kConnectionAddressAt] : 0;
}

void clWinUsbPort::PollAll() {
  if (clDevice* attached = GetAttached()) {
    attached->Poll();
  } else if (ConnectionStatus() == kDeviceConnected) {
    RefreshConnection();
  }
}

void clWinUsbPort::AttachRootPortDevice() {
  clUsbHub* hub = GetHub();
  if (ConnectionStatus() != kDeviceConnected || !driverKeyName_ || GetAttached() || !hub) return;
  const DWORD devNode = FindChildByDriverKey(hub->DevNode(), driverKeyName_);
  if (devNode == 0) return;
  auto* device = new (std::nothrow) clWinUsbDevice();
  if (!device) return;
  device->SetDevNode(devNode);
  // info_ cannot be null here, as a connected status is only reported from a held state. Node and
  // address are set before the device is attached and initialised.
  device->SetUsbAddress(info_[kConnectionAddressAt]);
  AttachDevice(device);
  device->Initialize();
}
