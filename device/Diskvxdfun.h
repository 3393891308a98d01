// The maker's disk driver of Windows 98 and ME, the dynamically loaded VxD ORVUDISK: its
// loading and unloading, its requests (the disk list, a disk's geometry, sector reads
// and writes in two header forms) and the disk records it keeps in system memory, which
// the program reads through DeviceApi.ReadDriverMemory and never writes.
//
// One handle serves the whole process: opened by the first request that needs it, and
// closed with CloseDiskVxd, which also unloads the driver. Every reply's length is
// checked against what the request must bring back; a reply of another length counts
// as a failed request.
#pragma once

#include <windows.h>

#include <cstdint>

// Request codes (device type 0x22, buffered, any access).
const DWORD kVxdListDisks = 0x222000;
const DWORD kVxdGeometry = 0x222004;
const DWORD kVxdReadIde = 0x22200C;
const DWORD kVxdWriteIde = 0x222010;
const DWORD kVxdReadOtherBus = 0x222014;
const DWORD kVxdWriteOtherBus = 0x222018;

// The first list request asks for room for this many disks; a reply that announces more
// is asked for again with the size it needs, at most kVxdListRetries more times (the
// disk set can change between two requests).
const uint32_t kVxdListFirstDisks = 8;
const int kVxdListRetries = 3;
// One read or write request moves at most this many sectors (its count is 16-bit).
const uint32_t kVxdMaxRequestSectors = 0xFFFF;
// Transfer headers: record address (u32) or disk index (u8), first sector (u64), count
// (u16), packed.
const uint32_t kVxdIdeHeaderSize = 14;
const uint32_t kVxdOtherBusHeaderSize = 11;

// Offsets in a disk record.
enum : uint32_t {
  kRecordFirstNode = 16,        // u32, 0 when the disk has no partition
  kRecordIndex = 21,            // u8, the disk's number
  kRecordFlags = 32,            // u8; bit 2: removable media
  kRecordDevNode = 112,         // u32
  kRecordBus = 116,             // u8: 0 ATA (IDE), 1 SCSI
  kRecordTarget = 124,          // u8
  kRecordLun = 125,             // u8
  kRecordAdapter = 126,         // u8, the ASPI host adapter
  kRecordVendor = 138,          // 8 bytes, blank padded
  kRecordProduct = 146,         // 16 bytes
  kRecordRevision = 162,        // 4 bytes
  kRecordPortName = 166,        // 8 bytes
  kRecordBytesPerSector = 219,  // u16
  kRecordSize = 221,            // the bytes read of a record
};
const uint8_t kRecordRemovableFlag = 0x04;
const uint8_t kRecordBusIde = 0;
const uint8_t kRecordBusScsi = 1;

// Offsets in a partition node.
enum : uint32_t {
  kNodeNext = 16,        // u32, 0 at the end
  kNodeDriveIndex = 20,  // u8, 0 = A:
  kNodeFirstLba = 40,    // u32
  kNodeType = 61,        // u8
  kNodeSize = 62,        // the bytes read of a node
};
// The most partition nodes one walk follows: a chain that points back into itself ends
// there.
const uint32_t kMaxPartitionNodes = 64;

// The driver's geometry reply (20 bytes).
#pragma pack(push, 1)
struct VxdGeometry {
  uint32_t sectorsLow;
  uint32_t sectorsHigh;  // only the low 16 bits count
  uint32_t cylinders;
  uint32_t heads;
  uint32_t sectorsPerTrack;
};
#pragma pack(pop)
static_assert(sizeof(VxdGeometry) == 20, "the geometry reply is 20 bytes");

// The driver's handle; the first call opens "\\.\ORVUDISK.VXD", which loads it.
// INVALID_HANDLE_VALUE when it cannot be loaded.
HANDLE OpenDiskVxd();
// Closes the handle and unloads the driver ("\\.\ORVUDISK"); nothing while it is closed.
void CloseDiskVxd();
// One request on the driver's handle (opened when needed); true when the driver took it
// and its reply has exactly the expected length (a write brings nothing back and passes
// kVxdNoReply: its length is not looked at).
const DWORD kVxdNoReply = MAXDWORD;
bool VxdRequest(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD expected);

// The list reply (u8 count, then count record addresses) in a MemAllocZero block, or null
// when the driver cannot be loaded, refuses the request, or gives no reply of consistent
// length within the retries. The caller frees it with MemFree.
uint8_t* ListVxdDisks();
// The number of record addresses of a list and the address at an index.
uint32_t VxdListCount(const uint8_t* list);
uint32_t VxdListAddress(const uint8_t* list, uint32_t index);
// True when the list holds the (non-zero) record address.
bool VxdListHolds(const uint8_t* list, uint32_t address);

// The geometry of the disk of that index; false when the driver refuses or answers with
// another length.
bool ReadVxdGeometry(uint8_t index, VxdGeometry* geometry);

// Reads size bytes of the driver's memory at address + offset; false when the address is
// 0 or any byte of the range cannot be read.
bool ReadVxdMemory(uint32_t address, uint32_t offset, void* buffer, uint32_t size);
bool ReadVxdU8(uint32_t address, uint32_t offset, uint8_t* value);
bool ReadVxdU32(uint32_t address, uint32_t offset, uint32_t* value);
