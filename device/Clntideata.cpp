/*
 * Packs ATA registers into two kinds of driver request, built as raw byte blocks with fixed
 * offsets. Identify and the SMART methods share SmartIoctl, which uses a temporary output block
 * from the heap; the other two commands build an IDE pass-through block on the stack that serves
 * as both input and output. Each copies its answer to the caller only after the request succeeded,
 * so a failure leaves the caller's output buffer as it was.
 */
#include "device/Clntideata.h"

#include <winioctl.h>

#include <cstring>

#include "common/Memutil.h"
#include "device/Cldeviceapi.h"
#include "device/Clntdisk.h"

namespace {

const DWORD kIdePassThrough = 0x4D028;  // IOCTL_IDE_PASS_THROUGH
const uint32_t kSendCmdInSize = 32;     // SENDCMDINPARAMS without its data byte
const uint32_t kSendCmdOutHeader = 16;  // SENDCMDOUTPARAMS before its data
const uint32_t kPassThroughHeader = 12;  // ATA_PASS_THROUGH: registers and DataBufferSize
const uint8_t kNoDriveNumber = 255;

// Copies bytes, so the target need not be aligned for a 32-bit value.
void PutU32(uint8_t* at, uint32_t value) { memcpy(at, &value, 4); }

void PrepareForPassThrough(IDEREGS* registers) {
  registers->bDriveHeadReg = 0xA0;
  registers->bReserved = 0;
}

}  // namespace

bool clNtIdeAta::SmartIoctl(DWORD code, const IDEREGS& registers, void* data, uint32_t dataLength) {
  HANDLE handle = OwnerHandle();
  if (handle == INVALID_HANDLE_VALUE) return false;
  uint8_t in[kSendCmdInSize] = {};
  PutU32(in, kSendCmdInSize);
  // The eight register bytes fill offsets 4 to 11, directly before the drive number at 12.
  memcpy(in + 4, &registers, sizeof(registers));
  clNtDisk* disk = OwnerDisk();
  in[12] = disk ? static_cast<uint8_t>(disk->Number()) : kNoDriveNumber;
  // The answer begins behind the header: for IDENTIFY DEVICE, 16 + 512 = 528 bytes are allocated.
  const uint32_t outSize = kSendCmdOutHeader + dataLength;
  auto* out = static_cast<uint8_t*>(MemAllocZero(outSize));
  if (!out) return false;
  DWORD returned = 0;
  const bool ok = DeviceApi.DeviceIoControl(handle, code, in, sizeof(in), out, outSize, &returned, nullptr) != FALSE;
  if (ok && dataLength) memcpy(data, out + kSendCmdOutHeader, dataLength);
  MemFree(out);
  return ok;
}

bool clNtIdeAta::Identify(uint8_t* buffer) {
  if (!buffer) return false;
  return SmartIoctl(SMART_RCV_DRIVE_DATA, MakeAtaRegisters(kAtaIdentifyDevice), buffer, kAtaSectorSize);
}

bool clNtIdeAta::SmartCommand(uint8_t feature, uint8_t count, uint8_t* buffer) {
  const IDEREGS registers = MakeSmartRegisters(feature, count);
  // The buffer decides the request: with one, a sector is read into it; without one, the command
  // goes out with no data.
  if (buffer) return SmartIoctl(SMART_RCV_DRIVE_DATA, registers, buffer, kAtaSectorSize);
  return SmartIoctl(SMART_SEND_DRIVE_COMMAND, registers, nullptr, 0);
}

uint16_t clNtIdeAta::SmartReturnStatus() {
  IDEREGS out;
  if (!SmartIoctl(SMART_SEND_DRIVE_COMMAND, MakeSmartRegisters(kSmartReturnStatus, 0), &out, sizeof(out))) return 0;
  // The low cylinder byte becomes the high half of the result: 0x4F in low and 0xC2 in high give
  // 0x4FC2. A failed request gives 0.
  return static_cast<uint16_t>(out.bCylLowReg << 8 | out.bCylHighReg);
}

bool clNtIdeAta::NonDataCommand(IDEREGS* in, IDEREGS* out) {
  HANDLE handle = OwnerHandle();
  if (!in || !out || handle == INVALID_HANDLE_VALUE) return false;
  PrepareForPassThrough(in);
  // The data size field at offset 8 stays 0, as no data follows the registers.
  uint8_t block[kPassThroughHeader + 1] = {};
  memcpy(block, in, sizeof(*in));
  DWORD returned = 0;
  if (!DeviceApi.DeviceIoControl(handle, kIdePassThrough, block, sizeof(block), block, sizeof(block), &returned,
                                 nullptr)) {
    return false;
  }
  // The driver has overwritten the block, so its first eight bytes are now the registers after the
  // command.
  memcpy(out, block, sizeof(*out));
  return true;
}

bool clNtIdeAta::DataInCommand(IDEREGS* registers, uint8_t* buffer) {
  HANDLE handle = OwnerHandle();
  if (!registers || !buffer || handle == INVALID_HANDLE_VALUE) return false;
  PrepareForPassThrough(registers);
  // Header and sector share one block of 12 + 512 = 524 bytes, and the data comes back at offset
  // 12.
  uint8_t block[kPassThroughHeader + kAtaSectorSize] = {};
  memcpy(block, registers, sizeof(*registers));
  PutU32(block + 8, kAtaSectorSize);
  DWORD returned = 0;
  if (!DeviceApi.DeviceIoControl(handle, kIdePassThrough, block, sizeof(block), block, sizeof(block), &returned,
                                 nullptr)) {
    return false;
  }
  memcpy(buffer, block + kPassThroughHeader, kAtaSectorSize);
  return true;
}
