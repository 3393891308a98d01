// The USB hub requests that the controller tree sends on host-controller and hub
// handles: the controller's driver key and root-hub name, a hub's node information
// (its hub descriptor), the state of one port (the 365-byte connection information),
// the driver key of the device on a port, and descriptors of that device. Every
// function fails (null, false) on the invalid handle value.
//
// Name replies (u32 ActualLength, then the UTF-16 name) are asked for twice when the
// first buffer is too small: the second buffer has the reported length plus two zeroed
// bytes, and only the bytes the driver actually returned are read, so a reply that
// lies about its length or ends without a terminator is never read past its end.
#pragma once

#include <windows.h>

#include <cstdint>

// Request codes (device type FILE_DEVICE_USB, buffered, any access). One code is the
// root-hub name on a controller handle and the node information on a hub handle.
enum : DWORD {
  kIoctlGetHcdDriverKeyName = 0x220424,
  kIoctlGetRootHubName = 0x220408,
  kIoctlGetNodeInformation = 0x220408,
  kIoctlGetNodeConnectionInformation = 0x22040C,
  kIoctlGetDescriptorFromNodeConnection = 0x220410,
  kIoctlGetNodeConnectionDriverKeyName = 0x220420,
};

// The connection information of one port: packed, 365 bytes.
enum : uint32_t {
  kConnectionIndexAt = 0,
  kConnectionDescriptorAt = 4,  // the 18-byte device descriptor
  kConnectionIsHubAt = 24,
  kConnectionAddressAt = 25,  // u16 DeviceAddress
  kConnectionStatusAt = 31,   // u32 ConnectionStatus
  kConnectionFixedSize = 35,  // everything before the pipe list
  kConnectionInfoSize = 365,  // room for 30 pipes of 11 bytes
};

// Offsets in the 18-byte device descriptor and sizes of the other descriptors.
enum : uint32_t {
  kDeviceDescriptorSize = 18,
  kDescriptorUsbVersionAt = 2,  // bcdUSB
  kDescriptorVendorAt = 8,
  kDescriptorProductAt = 10,
  kDescriptorManufacturerIndexAt = 14,
  kDescriptorProductIndexAt = 15,
  kHubDescriptorSize = 71,
  kHubDescriptorType = 0x29,
  kStringDescriptorType = 3,
  kStringDescriptorSize = 255,
};

// Port states of ConnectionStatus.
enum : uint32_t { kNoDeviceConnected = 0, kDeviceConnected = 1 };

// An 8-byte USB setup packet.
#pragma pack(push, 1)
struct UsbSetupPacket {
  uint8_t bmRequestType;
  uint8_t bRequest;
  uint16_t wValue;
  uint16_t wIndex;
  uint16_t wLength;
};
#pragma pack(pop)
static_assert(sizeof(UsbSetupPacket) == 8, "a setup packet is 8 bytes");

// Little-endian 16- and 32-bit fields of a descriptor or reply.
inline uint16_t UsbWord(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
inline uint32_t UsbLong(const uint8_t* at) { return UsbWord(at) | (static_cast<uint32_t>(UsbWord(at + 2)) << 16); }

// GET_DESCRIPTOR of string descriptor index in a language, for length bytes.
UsbSetupPacket MakeStringDescriptorRequest(uint8_t index, uint16_t language, uint16_t length);
// GET_DESCRIPTOR of the hub class descriptor, for length bytes.
UsbSetupPacket MakeHubDescriptorRequest(uint16_t length);

// The controller's driver key ("{class}\0003") as an 8-bit text, or null.
char* GetHcdDriverKey(HANDLE controller);
// The symbolic name of the controller's root hub (without "\\.\"), or null.
char* GetRootHubName(HANDLE controller);
// The driver key of the device on a port, or null.
char* GetConnectionDriverKeyName(HANDLE hub, uint32_t port);
// The port's connection information into a buffer of size bytes (zeroed first); true
// when more than the 34 bytes before ConnectionStatus's last byte came back.
bool GetConnectionInformation(HANDLE hub, uint32_t port, void* buffer, uint32_t size);
// The hub's 71-byte hub descriptor in a new MemAllocZero block, or null.
uint8_t* GetNodeInformation(HANDLE hub);
// A descriptor of the device on a port: the setup packet's wLength bytes at most into
// the buffer; *length receives the byte count. False for a null setup packet, a failed
// request, or an answer shorter than its header or longer than asked for.
bool GetDescriptorFromConnection(HANDLE hub, uint32_t port, const UsbSetupPacket* setup, void* buffer,
                                 uint32_t* length);

// The name of a ConnectionStatus value ("DeviceConnected"); the empty text for values
// above 6.
const char* ConnectionStatusName(uint32_t status);
