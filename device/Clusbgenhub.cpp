/*
 * Creates a hub's ports from its descriptor and works out the USB version it runs at, asking the
 * hubs above it where needed.
 */
#include "device/Clusbgenhub.h"

#include "common/Memutil.h"
#include "device/Clusbport.h"

namespace {

const uint32_t kNumberOfPortsAt = 2;  // bNbrPorts of the hub descriptor

}  // namespace

clUsbGenHub::~clUsbGenHub() { MemFree(hubDescriptor_); }

void clUsbGenHub::SetHubDescriptor(uint8_t* descriptor) {
  // Setting the held block again must not free it.
  if (descriptor == hubDescriptor_) return;
  MemFree(hubDescriptor_);
  hubDescriptor_ = descriptor;
}

void clUsbGenHub::Initialize() {
  ReadHubDescriptor();
  if (!hubDescriptor_) return;
  const uint8_t ports = hubDescriptor_[kNumberOfPortsAt];
  for (uint8_t number = 1; number <= ports; ++number) {
    clUsbPort* port = NewPort();
    if (!port) return;
    port->SetNumber(number);
    AddPort(port);
  }
}

bool clUsbGenHub::ReadHubDescriptor() {
  // A failed read passes null, which also drops the descriptor held before.
  SetHubDescriptor(GetHubDescriptor(GetParentPort()));
  return hubDescriptor_ != nullptr;
}

uint16_t clUsbGenHub::GetUsbVersion() {
  clUsbPort* port = GetParentPort();
  if (!port) return 0;
  const uint8_t* descriptor = GetOwnDeviceDescriptor();
  const uint16_t own = descriptor ? UsbWord(descriptor + kDescriptorUsbVersionAt) : 0;
  // A version such as 0x110 is final; 0x200 gives way to the upstream hub's answer.
  if (descriptor && own != 0x200) return own;
  clUsbHub* hub = port->GetHub();
  return hub ? hub->GetUsbVersion() : 0;
}
