/*
 * Builds the command blocks for INQUIRY and READ CAPACITY(10), runs them through the channel's
 * ExecuteInShared and converts the capacity answer from big-endian.
 */
#include "device/Scsifun.h"

#include <cstring>

#include "common/Memutil.h"
#include "device/Clscsi.h"

namespace {

const uint8_t kInquiry = 0x12;
const uint8_t kReadCapacity10 = 0x25;
const uint16_t kCapacityLength = 8;

uint32_t BigEndian32(const uint8_t* at) {
  uint32_t value;
  memcpy(&value, at, 4);
  return SwapBytes32(value);
}

}  // namespace

const uint8_t* ScsiInquiry(clScsi* scsi, uint16_t* length) {
  if (!scsi || !length) return nullptr;
  const uint8_t cdb[6] = {kInquiry, 0, 0, static_cast<uint8_t>(*length >> 8), static_cast<uint8_t>(*length), 0};
  return scsi->ExecuteInShared(cdb, sizeof(cdb), length);
}

bool ScsiReadCapacity(clScsi* scsi, uint32_t* lastLba, uint32_t* blockLength) {
  *lastLba = 0;
  *blockLength = 0;
  if (!scsi) return false;
  // The LUN goes into the top three bits of byte 1, so LUN 2 gives 0x40; the bytes not named here
  // are zero.
  uint8_t cdb[10] = {kReadCapacity10, static_cast<uint8_t>(scsi->Lun() << 5)};
  uint16_t length = kCapacityLength;
  const uint8_t* data = scsi->ExecuteInShared(cdb, sizeof(cdb), &length);
  if (!data || length < kCapacityLength) return false;
  *lastLba = BigEndian32(data);
  *blockLength = BigEndian32(data + 4);
  return true;
}

uint32_t ScsiReadLastLba(clScsi* scsi) {
  uint32_t lastLba, blockLength;
  // The result can be ignored because both outputs are set to 0 before anything can fail.
  ScsiReadCapacity(scsi, &lastLba, &blockLength);
  return lastLba;
}
