/*
 * Talks to the disk driver through one process-wide handle that is opened on first use. Requests
 * pass through VxdRequest, which checks the reply length, except for the disk list, whose length
 * is known only from its own first byte. The record addresses in that list are what the ReadVxd
 * memory functions take to read the driver's records.
 */
#include "device/Diskvxdfun.h"

#include <cstring>

#include "common/Memutil.h"
#include "device/Cldeviceapi.h"
#include "device/Devicefun.h"

namespace {

HANDLE vxd = INVALID_HANDLE_VALUE;

}  // namespace

HANDLE OpenDiskVxd() {
  if (vxd == INVALID_HANDLE_VALUE) vxd = OpenDevice("ORVUDISK.VXD");
  return vxd;
}

void CloseDiskVxd() {
  if (vxd == INVALID_HANDLE_VALUE) return;
  // The handle is closed before the driver is unloaded by name; resetting vxd lets a later request
  // load it again.
  DeviceApi.CloseHandle(vxd);
  vxd = INVALID_HANDLE_VALUE;
  DeviceApi.DeleteFileA("\\\\.\\ORVUDISK");
}

bool VxdRequest(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD expected) {
  HANDLE handle = OpenDiskVxd();
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  if (!DeviceApi.DeviceIoControl(handle, code, const_cast<void*>(in), inSize, out, outSize, &returned, nullptr)) {
    return false;
  }
  return expected == kVxdNoReply || returned == expected;
}

uint8_t* ListVxdDisks() {
  if (OpenDiskVxd() == INVALID_HANDLE_VALUE) return nullptr;
  DWORD size = 1 + 4 * kVxdListFirstDisks;
  for (int attempt = 0; attempt <= kVxdListRetries; ++attempt) {
    auto* list = static_cast<uint8_t*>(MemAllocZero(size));
    if (!list) return nullptr;
    DWORD returned = 0;
    if (!DeviceApi.DeviceIoControl(vxd, kVxdListDisks, nullptr, 0, list, size, &returned, nullptr)) {
      MemFree(list);
      return nullptr;
    }
    const DWORD needed = 1 + 4 * static_cast<DWORD>(list[0]);
    // With 10 disks the first block of 33 bytes is too small: needed is 41, and the next round
    // asks with that size. The count is one byte, so a block never exceeds 1021 bytes.
    if (returned == needed && needed <= size) return list;
    MemFree(list);
    size = needed;
  }
  return nullptr;
}

uint32_t VxdListCount(const uint8_t* list) { return list ? list[0] : 0; }

uint32_t VxdListAddress(const uint8_t* list, uint32_t index) {
  if (index >= VxdListCount(list)) return 0;
  uint32_t address;
  // Addresses start after the count byte and are therefore unaligned, which memcpy allows; index 2
  // lies at byte 9.
  memcpy(&address, list + 1 + 4 * index, 4);
  return address;
}

bool VxdListHolds(const uint8_t* list, uint32_t address) {
  // 0 is what VxdListAddress gives for a missing entry, so it never counts as a match.
  if (address == 0) return false;
  for (uint32_t i = 0; i < VxdListCount(list); ++i) {
    if (VxdListAddress(list, i) == address) return true;
  }
  return false;
}

bool ReadVxdGeometry(uint8_t index, VxdGeometry* geometry) {
  memset(geometry, 0, sizeof(*geometry));
  return VxdRequest(kVxdGeometry, &index, 1, geometry, sizeof(*geometry), sizeof(*geometry));
}

bool ReadVxdMemory(uint32_t address, uint32_t offset, void* buffer, uint32_t size) {
  // The second test catches a 32-bit wrap: 0xFFFFFFF0 + 0x20 gives 0x10, which is below the
  // address.
  if (address == 0 || address + offset < address) return false;
  return DeviceApi.ReadDriverMemory(address + offset, buffer, size) != FALSE;
}

bool ReadVxdU8(uint32_t address, uint32_t offset, uint8_t* value) { return ReadVxdMemory(address, offset, value, 1); }

bool ReadVxdU32(uint32_t address, uint32_t offset, uint32_t* value) { return ReadVxdMemory(address, offset, value, 4); }
