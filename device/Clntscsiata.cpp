/*
 * Carries IDENTIFY DEVICE and SMART operations to an ATA drive as SCSI miniport requests. The
 * public methods pair a control code with a register set and pass both to ScsiMiniportCommand,
 * which builds one zeroed block, sends it on the owner's handle and copies the answer's data out.
 * A request that fails comes back as false, or as 0 from the status query.
 */
#include "device/Clntscsiata.h"

#include <cstring>

#include "common/Memutil.h"
#include "device/Cldeviceapi.h"
#include "device/Clntdisk.h"
#include "device/Clscsi.h"

namespace {

const DWORD kScsiMiniport = 0x4D008;  // IOCTL_SCSI_MINIPORT
// Control codes of the "SCSIDISK" requests (FILE_DEVICE_SCSI << 16 | 0x05nn).
enum : DWORD {
  kMiniportIdentify = 0x1B0501,
  kMiniportReadSmartData = 0x1B0502,
  kMiniportReadSmartThresholds = 0x1B0503,
  kMiniportEnableSmart = 0x1B0504,
  kMiniportDisableSmart = 0x1B0505,
  kMiniportReturnStatus = 0x1B0506,
  kMiniportAutosave = 0x1B0507,
  kMiniportSaveAttributes = 0x1B0508,
};
const uint32_t kControlSize = 28;       // SRB_IO_CONTROL
const uint32_t kSendCmdInSize = 32;     // SENDCMDINPARAMS without its data byte
const uint32_t kSendCmdOutHeader = 16;  // SENDCMDOUTPARAMS before its data
const uint32_t kMiniportTimeout = 1000;

// Copies byte by byte, so a field can be written at any offset without regard to alignment.
void PutU32(uint8_t* at, uint32_t value) { memcpy(at, &value, 4); }

}  // namespace

// The block holds a 28-byte control header followed by the command parameters, and the driver
// writes its answer over the same bytes. The block lives for this one call and is freed on success
// and failure alike.
bool clNtScsiAta::ScsiMiniportCommand(DWORD controlCode, const IDEREGS& registers, void* data,
                                      uint32_t dataLength) {
  HANDLE handle = OwnerHandle();
  if (handle == INVALID_HANDLE_VALUE) return false;
  // The area behind the control header must hold the larger of the parameters sent and the answer
  // expected. A 512-byte sector needs 16 + 512 = 528 bytes; a command without data needs only 16
  // for its answer, so the 32 bytes of parameters decide.
  const uint32_t answer = dataLength + kSendCmdOutHeader;
  const uint32_t length = answer > kSendCmdInSize ? answer : kSendCmdInSize;
  auto* block = static_cast<uint8_t*>(MemAllocZero(kControlSize + length));
  if (!block) return false;
  PutU32(block, kControlSize);
  memcpy(block + 4, "SCSIDISK", 8);
  PutU32(block + 12, kMiniportTimeout);
  PutU32(block + 16, controlCode);
  PutU32(block + 24, length);
  PutU32(block + kControlSize, length);
  memcpy(block + kControlSize + 4, &registers, sizeof(registers));
  clNtDisk* disk = OwnerDisk();
  block[kControlSize + 12] = disk && disk->GetScsi() ? disk->GetScsi()->PathId() : 0;
  DWORD returned = 0;
  const bool ok = DeviceApi.DeviceIoControl(handle, kScsiMiniport, block, kControlSize + kSendCmdInSize, block,
                                            kControlSize + answer, &returned, nullptr) != FALSE;
  // The data starts at byte 28 + 16 = 44 of the block. On failure the caller's buffer is left
  // untouched.
  if (ok && dataLength) memcpy(data, block + kControlSize + kSendCmdOutHeader, dataLength);
  MemFree(block);
  return ok;
}

bool clNtScsiAta::Identify(uint8_t* buffer) {
  // Refused before anything is sent, because a successful answer is copied to this pointer without
  // a further test.
  if (!buffer) return false;
  return ScsiMiniportCommand(kMiniportIdentify, MakeAtaRegisters(kAtaIdentifyDevice), buffer, kAtaSectorSize);
}

bool clNtScsiAta::SmartEnable() {
  return ScsiMiniportCommand(kMiniportEnableSmart, MakeSmartRegisters(kSmartEnable, 0), nullptr, 0);
}

bool clNtScsiAta::SmartDisable() {
  return ScsiMiniportCommand(kMiniportDisableSmart, MakeSmartRegisters(kSmartDisable, 0), nullptr, 0);
}

uint16_t clNtScsiAta::SmartReturnStatus() {
  IDEREGS out;
  if (!ScsiMiniportCommand(kMiniportReturnStatus, MakeSmartRegisters(kSmartReturnStatus, 0), &out, sizeof(out))) {
    return 0;
  }
  // The low cylinder register becomes the high byte: 0x4F there and 0xC2 in the high cylinder
  // register give 0x4FC2.
  return static_cast<uint16_t>(out.bCylLowReg << 8 | out.bCylHighReg);
}

bool clNtScsiAta::SmartReadThresholds(uint8_t* buffer) {
  if (!buffer) return false;
  return ScsiMiniportCommand(kMiniportReadSmartThresholds, MakeSmartRegisters(kSmartReadThresholds, 1), buffer,
                             kAtaSectorSize);
}

bool clNtScsiAta::SmartReadData(uint8_t* buffer) {
  if (!buffer) return false;
  return ScsiMiniportCommand(kMiniportReadSmartData, MakeSmartRegisters(kSmartReadData, 1), buffer, kAtaSectorSize);
}

bool clNtScsiAta::SmartSaveAttributes() {
  return ScsiMiniportCommand(kMiniportSaveAttributes, MakeSmartRegisters(kSmartSaveAttributes, 0), nullptr, 0);
}

bool clNtScsiAta::SmartAutosaveOff() {
  // Autosave on and off share one control code; only the value in the registers tells them apart.
  return ScsiMiniportCommand(kMiniportAutosave, MakeSmartRegisters(kSmartAutosave, kSmartAutosaveOff), nullptr, 0);
}

bool clNtScsiAta::SmartAutosaveOn() {
  return ScsiMiniportCommand(kMiniportAutosave, MakeSmartRegisters(kSmartAutosave, kSmartAutosaveOn), nullptr, 0);
}

