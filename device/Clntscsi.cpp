#include "device/Clntscsi.h"

#include <cstring>

#include "common/Memutil.h"
#include "common/Winverutil.h"
#include "device/Cldeviceapi.h"
#include "device/Devicefun.h"

namespace {

const DWORD kScsiPassThrough = 0x4D004;  // IOCTL_SCSI_PASS_THROUGH
const uint8_t kDataOut = 0, kDataIn = 1;
const uint8_t kSenseLength = 24;
const uint32_t kTimeoutSeconds = 10;
const uint8_t kMaxCdbLength = 16;
const uint32_t kMinCapacity = 1024;

// Where the request header's fields lie, and where the sense area and the data follow
// it. DataBufferOffset is a ULONG_PTR: 4 bytes in the 32-bit layout, 8 (aligned to 8)
// in the 64-bit one, which shifts every field behind it.
struct Layout {
  uint16_t length;     // the header's own size, sent in its Length field
  uint32_t dataOffsetField, senseOffsetField, cdbField;
  uint32_t senseOffset, dataOffset;
};
const Layout kLayout32 = {44, 20, 24, 28, 48, 80};
const Layout kLayout64 = {56, 24, 32, 36, 56, 88};
// The buffer always has room for the larger header: the proxy driver may come into use
// (and with it the 64-bit layout) after the buffer was made.
const uint32_t kLargestHeader = 88;

struct SharedRequest {
  uint8_t* block = nullptr;
  uint32_t capacity = 0;  // data bytes behind the largest header
  uint8_t busy = 0;
};
SharedRequest shared;

void PutU32(uint8_t* at, uint32_t value) { memcpy(at, &value, 4); }

uint32_t GetU32(const uint8_t* at) {
  uint32_t value;
  memcpy(&value, at, 4);
  return value;
}

// A buffer with room for the request; a failed allocation leaves no buffer at all.
bool EnsureCapacity(uint32_t requested) {
  if (shared.block && requested <= shared.capacity) return true;
  MemFree(shared.block);
  shared.block = nullptr;
  shared.capacity = 0;
  const uint32_t capacity = requested > kMinCapacity ? requested : kMinCapacity;
  shared.block = static_cast<uint8_t*>(MemAllocZero(static_cast<size_t>(capacity) + kLargestHeader));
  if (!shared.block) return false;
  shared.capacity = capacity;
  return true;
}

// The command while the busy flag is held: the data in the shared buffer, or null.
uint8_t* SendHeld(HANDLE handle, uint8_t pathId, uint8_t targetId, uint8_t lun, const uint8_t* cdb,
                  uint8_t cdbLength, bool dataIn, const void* dataOut, uint32_t* length) {
  const Layout& layout = Is64BitWindows() && ProxyDriverInUse ? kLayout64 : kLayout32;
  const uint32_t requested = *length;
  if (requested > MAXDWORD - kLargestHeader || !EnsureCapacity(requested)) return nullptr;
  const DWORD size = layout.dataOffset + requested;
  // Cleared for every command, so that bytes of an earlier answer are never taken for
  // part of this one.
  uint8_t* block = shared.block;
  memset(block, 0, size);
  memcpy(block, &layout.length, 2);
  block[3] = pathId;
  block[4] = targetId;
  block[5] = lun;
  block[6] = cdbLength;
  block[7] = kSenseLength;
  block[8] = dataIn ? kDataIn : kDataOut;
  PutU32(block + 12, requested);
  PutU32(block + 16, kTimeoutSeconds);
  PutU32(block + layout.dataOffsetField, layout.dataOffset);  // the high word of the 64-bit field stays 0
  PutU32(block + layout.senseOffsetField, layout.senseOffset);
  memcpy(block + layout.cdbField, cdb, cdbLength);
  if (!dataIn && requested) memcpy(block + layout.dataOffset, dataOut, requested);

  DWORD returned = 0;
  if (!DeviceApi.DeviceIoControl(handle, kScsiPassThrough, block, size, block, size, &returned, nullptr)) {
    return nullptr;
  }
  if (block[2] != 0) return nullptr;  // ScsiStatus other than GOOD
  const uint32_t transferred = GetU32(block + 12);
  *length = transferred < requested ? transferred : requested;
  return block + layout.dataOffset;
}

uint8_t* Send(HANDLE handle, uint8_t pathId, uint8_t targetId, uint8_t lun, const uint8_t* cdb, uint8_t cdbLength,
              bool dataIn, const void* dataOut, uint32_t* length) {
  if (handle == INVALID_HANDLE_VALUE || !cdb || cdbLength == 0 || cdbLength > kMaxCdbLength) return nullptr;
  if (shared.busy) return nullptr;
  shared.busy = 1;
  uint8_t* result = SendHeld(handle, pathId, targetId, lun, cdb, cdbLength, dataIn, dataOut, length);
  shared.busy = 0;
  return result;
}

}  // namespace

bool PassThroughIn(HANDLE handle, uint8_t pathId, uint8_t targetId, uint8_t lun, const uint8_t* cdb,
                   uint8_t cdbLength, void* buffer, uint32_t* length) {
  if (!length || (!buffer && *length)) return false;
  uint32_t got = *length;
  const uint8_t* data = Send(handle, pathId, targetId, lun, cdb, cdbLength, true, nullptr, &got);
  if (!data) return false;
  if (got) memcpy(buffer, data, got);
  *length = got;
  return true;
}

const uint8_t* PassThroughInShared(HANDLE handle, uint8_t pathId, uint8_t targetId, uint8_t lun,
                                   const uint8_t* cdb, uint8_t cdbLength, uint16_t* length) {
  if (!length) return nullptr;
  uint32_t got = *length;
  const uint8_t* data = Send(handle, pathId, targetId, lun, cdb, cdbLength, true, nullptr, &got);
  if (data) *length = static_cast<uint16_t>(got);
  return data;
}

bool PassThroughOut(HANDLE handle, uint8_t pathId, uint8_t targetId, uint8_t lun, const uint8_t* cdb,
                    uint8_t cdbLength, const void* buffer, uint32_t* length) {
  if (!length || (!buffer && *length)) return false;
  uint32_t got = *length;
  if (!Send(handle, pathId, targetId, lun, cdb, cdbLength, false, buffer, &got)) return false;
  *length = got;
  return true;
}

bool clNtScsi::ExecuteIn(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t* length) {
  return PassThroughIn(GetHandle(), PathId(), TargetId(), Lun(), cdb, cdbLength, buffer, length);
}

const uint8_t* clNtScsi::ExecuteInShared(const uint8_t* cdb, uint8_t cdbLength, uint16_t* length) {
  return PassThroughInShared(GetHandle(), PathId(), TargetId(), Lun(), cdb, cdbLength, length);
}

bool clNtScsi::ExecuteOut(const uint8_t* cdb, uint8_t cdbLength, const void* buffer, uint32_t* length) {
  return PassThroughOut(GetHandle(), PathId(), TargetId(), Lun(), cdb, cdbLength, buffer, length);
}
