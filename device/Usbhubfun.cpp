#include "device/Usbhubfun.h"

#include <cstring>

#include "common/Memutil.h"
#include "device/Cldeviceapi.h"

namespace {

// No name of the USB stack comes near this; a larger ActualLength is a broken reply.
const uint32_t kLargestNameReply = 0x10000;
// Node information: u32 NodeType (0 = hub), the hub descriptor, the bus-powered flag.
const uint32_t kNodeInformationSize = 76;
const uint32_t kNodeDescriptorAt = 4;
// A descriptor request: u32 ConnectionIndex, the setup packet, then the data.
const uint32_t kDescriptorRequestHeader = 12;

// One name request with an output of size bytes (the block has two zeroed bytes more),
// the port number in front when the request takes one. The block, or null when the
// request fails; *returned receives the byte count.
uint8_t* AskName(HANDLE handle, DWORD code, bool withPort, uint32_t port, uint32_t size, DWORD* returned) {
  auto* block = static_cast<uint8_t*>(MemAllocZero(size + 2));
  if (!block) return nullptr;
  if (withPort) memcpy(block, &port, 4);
  // The controller's driver key and the connection's driver key take the block as input
  // too; the root-hub name takes none.
  const bool input = code != kIoctlGetRootHubName;
  *returned = 0;
  if (DeviceApi.DeviceIoControl(handle, code, input ? block : nullptr, input ? size : 0, block, size, returned,
                                nullptr)) {
    return block;
  }
  MemFree(block);
  return nullptr;
}

// The name of a reply as an 8-bit text: the UTF-16 units from nameAt up to the bytes
// returned or the first zero, whichever comes first; null for an empty name.
char* NameOfReply(uint8_t* block, uint32_t nameAt, DWORD returned) {
  if (returned <= nameAt) return nullptr;
  const uint32_t units = (returned - nameAt) / 2;
  auto* name = reinterpret_cast<wchar_t*>(block + nameAt);
  name[units] = 0;  // inside the block: returned is at most its size less two
  return name[0] ? WideToAnsiDup(name) : nullptr;
}

// The name requests: u32 ActualLength (the size of the whole reply) at lengthAt and the
// name at nameAt. The first request has firstSize bytes; a larger ActualLength is asked
// for again with a block of that size (and two zeroed bytes more).
char* RequestName(HANDLE handle, DWORD code, bool withPort, uint32_t port, uint32_t firstSize) {
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const uint32_t lengthAt = withPort ? 4 : 0, nameAt = lengthAt + 4;
  uint32_t size = firstSize;
  DWORD returned = 0;
  uint8_t* block = AskName(handle, code, withPort, port, size, &returned);
  if (!block) return nullptr;
  const uint32_t actual = returned >= lengthAt + 4 ? UsbLong(block + lengthAt) : 0;
  // A first request of the fixed part only asks for the size: a reply that fits it has
  // no name.
  if (firstSize <= nameAt + 2 && actual <= firstSize) {
    MemFree(block);
    return nullptr;
  }
  if (actual > size) {
    MemFree(block);
    if (actual > kLargestNameReply) return nullptr;
    size = actual;
    block = AskName(handle, code, withPort, port, size, &returned);
    if (!block) return nullptr;
  }
  char* name = NameOfReply(block, nameAt, returned < size ? returned : size);
  MemFree(block);
  return name;
}

}  // namespace

UsbSetupPacket MakeStringDescriptorRequest(uint8_t index, uint16_t language, uint16_t length) {
  UsbSetupPacket setup;
  setup.bmRequestType = 0x80;
  setup.bRequest = 6;  // GET_DESCRIPTOR
  setup.wValue = static_cast<uint16_t>(0x0300 + index);
  setup.wIndex = language;
  setup.wLength = length;
  return setup;
}

UsbSetupPacket MakeHubDescriptorRequest(uint16_t length) {
  UsbSetupPacket setup;
  setup.bmRequestType = 0xA0;
  setup.bRequest = 6;
  setup.wValue = 0x2900;
  setup.wIndex = 0;
  setup.wLength = length;
  return setup;
}

char* GetHcdDriverKey(HANDLE controller) { return RequestName(controller, kIoctlGetHcdDriverKeyName, false, 0, 512); }

char* GetRootHubName(HANDLE controller) { return RequestName(controller, kIoctlGetRootHubName, false, 0, 6); }

char* GetConnectionDriverKeyName(HANDLE hub, uint32_t port) {
  return RequestName(hub, kIoctlGetNodeConnectionDriverKeyName, true, port, 10);
}

bool GetConnectionInformation(HANDLE hub, uint32_t port, void* buffer, uint32_t size) {
  if (hub == INVALID_HANDLE_VALUE || !buffer || size < 4) return false;
  memset(buffer, 0, size);
  memcpy(buffer, &port, 4);
  DWORD returned = 0;
  return DeviceApi.DeviceIoControl(hub, kIoctlGetNodeConnectionInformation, buffer, size, buffer, size, &returned,
                                   nullptr) &&
         returned > 34;
}

uint8_t* GetNodeInformation(HANDLE hub) {
  if (hub == INVALID_HANDLE_VALUE) return nullptr;
  uint8_t block[kNodeInformationSize] = {};  // NodeType 0: a hub
  DWORD returned = 0;
  if (!DeviceApi.DeviceIoControl(hub, kIoctlGetNodeInformation, block, sizeof(block), block, sizeof(block), &returned,
                                 nullptr) ||
      returned < kNodeDescriptorAt + kHubDescriptorSize) {
    return nullptr;
  }
  auto* descriptor = static_cast<uint8_t*>(MemAllocZero(kHubDescriptorSize));
  if (descriptor) memcpy(descriptor, block + kNodeDescriptorAt, kHubDescriptorSize);
  return descriptor;
}

bool GetDescriptorFromConnection(HANDLE hub, uint32_t port, const UsbSetupPacket* setup, void* buffer,
                                 uint32_t* length) {
  if (length) *length = 0;
  if (hub == INVALID_HANDLE_VALUE || !setup || !buffer) return false;
  const uint32_t size = kDescriptorRequestHeader + setup->wLength;
  auto* block = static_cast<uint8_t*>(MemAllocZero(size));
  if (!block) return false;
  memcpy(block, &port, 4);
  memcpy(block + 4, setup, sizeof(*setup));
  DWORD returned = 0;
  const bool ok = DeviceApi.DeviceIoControl(hub, kIoctlGetDescriptorFromNodeConnection, block, size, block, size,
                                            &returned, nullptr) &&
                  returned >= kDescriptorRequestHeader && returned - kDescriptorRequestHeader <= setup->wLength;
  if (ok) {
    memcpy(buffer, block + kDescriptorRequestHeader, returned - kDescriptorRequestHeader);
    if (length) *length = returned - kDescriptorRequestHeader;
  }
  MemFree(block);
  return ok;
}

const char* ConnectionStatusName(uint32_t status) {
  static const char* const names[] = {"NoDeviceConnected",       "DeviceConnected",         "DeviceFailedEnumeration",
                                      "DeviceGeneralFailure",    "DeviceCausedOvercurrent", "DeviceNotEnoughPower",
                                      "DeviceNotEnoughBandwidth"};
  return status < sizeof(names) / sizeof(names[0]) ? names[status] : "";
}
