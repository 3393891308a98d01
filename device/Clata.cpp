/*
 * Builds the register sets of ATA identify, security and SMART commands and interprets what the
 * drive returns. The commands leave through DataInCommand, DataOutCommand or NonDataCommand,
 * chosen by whether a buffer is given and which way its data goes. ReadIdentify keeps a validated
 * identify sector, from which AnalyzeIdentify and then ComputeCapacity derive the addressing mode
 * and the capacities. That order matters, because the capacity step relies on the mode and the
 * protected area flag set just before.
 */
#include "device/Clata.h"

#include <cstring>

#include "common/Memutil.h"
#include "device/Clsmartattributetable.h"

namespace {

const uint8_t kDriveHeadMaster = 0xA0;
const uint8_t kSmartLbaMid = 0x4F, kSmartLbaHigh = 0xC2;
const int kIdentifyAttempts = 3;
const uint8_t kIntegritySignature = 0xA5;
const uint64_t kLba28Limit = 0x0FFFFFFE;

// Identify words are stored low byte first: word 80 is bytes 160 and 161.
uint16_t Word(const uint8_t* identify, int index) {
  return static_cast<uint16_t>(identify[2 * index] | identify[2 * index + 1] << 8);
}

// A word of 0xFFFF is taken as not filled in: none of its bits counts.
bool BitSet(const uint8_t* identify, int index, int bit) {
  const uint16_t value = Word(identify, index);
  return value != 0xFFFF && ((value >> bit) & 1) != 0;
}

// Both word numbers are inclusive: 10 to 19 covers bytes 20 to 39. Zero bytes pass, so blank
// fields are accepted.
bool TextBytesPlausible(const uint8_t* identify, int firstWord, int lastWord) {
  for (int i = 2 * firstWord; i < 2 * (lastWord + 1); ++i) {
    const uint8_t b = identify[i];
    if (b != 0 && (b < 0x20 || b > 0x7A)) return false;
  }
  return true;
}

}  // namespace

IDEREGS MakeAtaRegisters(uint8_t command, uint8_t features, uint8_t sectorCount) {
  IDEREGS registers;
  memset(&registers, 0, sizeof(registers));
  registers.bFeaturesReg = features;
  registers.bSectorCountReg = sectorCount;
  registers.bDriveHeadReg = kDriveHeadMaster;
  registers.bCommandReg = command;
  return registers;
}

IDEREGS MakeSmartRegisters(uint8_t feature, uint8_t sectorCount) {
  IDEREGS registers = MakeAtaRegisters(kAtaSmart, feature, sectorCount);
  registers.bCylLowReg = kSmartLbaMid;
  registers.bCylHighReg = kSmartLbaHigh;
  return registers;
}

// The three ranges are the serial number, the model and the firmware revision. A sector of zeros
// passes as well.
bool ValidateIdentify(const uint8_t* identify) {
  if (!identify) return false;
  if (!TextBytesPlausible(identify, 10, 19) || !TextBytesPlausible(identify, 27, 46) ||
      !TextBytesPlausible(identify, 23, 26)) {
    return false;
  }
  // The checksum counts only when byte 510 carries the signature, since older drives do not fill
  // it in; then all 512 bytes must add up to 0 modulo 256.
  return identify[510] != kIntegritySignature || ByteSum8(identify, kAtaSectorSize) == 0;
}

clAta::~clAta() {
  MemFree(identify_);
  delete smartTable_;
}

// Takes ownership of the table and deletes the previous one. Setting the same table again must do
// nothing, or the object would keep a deleted pointer.
void clAta::SetSmartTable(clSmartAttributeTable* table) {
  if (table == smartTable_) return;
  delete smartTable_;
  smartTable_ = table;
}

bool clAta::Identify(uint8_t* buffer) {
  if (!buffer) return false;
  memset(buffer, 0, kAtaSectorSize);
  IDEREGS registers = MakeAtaRegisters(kAtaIdentifyDevice);
  return DataInCommand(&registers, buffer);
}

// The old sector is replaced only after a new one has been read and validated; when all three
// attempts fail, it and the values derived from it stay as they were.
bool clAta::ReadIdentify() {
  auto* buffer = static_cast<uint8_t*>(MemAllocZero(kAtaSectorSize));
  if (!buffer) return false;
  for (int attempt = 0; attempt < kIdentifyAttempts; ++attempt) {
    if (Identify(buffer) && ValidateIdentify(buffer)) {
      MemFree(identify_);
      identify_ = buffer;
      AnalyzeIdentify();
      ComputeCapacity();
      return true;
    }
  }
  MemFree(buffer);
  return false;
}

void clAta::AnalyzeIdentify() {
  // The defaults come first, so that each early return below leaves 28-bit addressing without a
  // protected area.
  protectedArea_ = 0;
  addressingMode_ = 28;
  if (!identify_) return;
  // Word 80: bit n set when ATA major version n is supported.
  const uint16_t major = Word(identify_, 80);
  if (major == 0 || major == 0xFFFF) return;
  // Example: 0x003E has bits 1 to 5 set, so version 4 is supported and 6 is not; the mode then
  // stays 28 whatever words 83 and 86 say.
  auto supports = [major](int version) { return ((major >> version) & 1) != 0; };
  // Bit 10 of words 82/85: host protected area supported/enabled; of words 83/86: 48-bit
  // addressing supported/enabled.
  if (supports(4) && BitSet(identify_, 82, 10) && BitSet(identify_, 85, 10)) protectedArea_ = 1;
  if (supports(6) && BitSet(identify_, 83, 10) && BitSet(identify_, 86, 10)) addressingMode_ = 48;
}

void clAta::ComputeCapacity() {
  if (!identify_) return;
  uint64_t nativeMax = 0;
  if (protectedArea_) nativeMax = ReadNativeMax();
  // A drive whose last address fits in 28 bits is handled in 28-bit mode, and its user capacity
  // then comes from words 60 and 61.
  if (nativeMax != 0 && nativeMax < kLba28Limit) addressingMode_ = 28;
  if (addressingMode_ == 48) {
    userCapacity_ = 0;
    // Word 103 is the most significant: 0, 0, 0x3A38, 0x6030 from 103 down to 100 give 0x3A386030
    // sectors.
    for (int w = 103; w >= 100; --w) userCapacity_ = userCapacity_ << 16 | Word(identify_, w);
  } else {
    // Widened before the shift, because a word of 0x8000 or more would overflow a 32-bit int.
    userCapacity_ = static_cast<uint64_t>(Word(identify_, 61)) << 16 | Word(identify_, 60);
  }
  // The native maximum is the last address, hence one more for the number of sectors. Without it,
  // both capacities are equal.
  nativeCapacity_ = nativeMax != 0 ? nativeMax + 1 : userCapacity_;
}

// A null data pointer selects a command without a data phase, as freeze lock and erase prepare
// need.
bool clAta::SecurityCommand(uint8_t command, const uint8_t* data) {
  IDEREGS registers = MakeAtaRegisters(command);
  if (data) return DataOutCommand(&registers, data);
  IDEREGS out;
  return NonDataCommand(&registers, &out);
}

bool clAta::SecurityUnlock(const uint8_t* data) { return SecurityCommand(kAtaSecurityUnlock, data); }

bool clAta::SecuritySetPassword(const uint8_t* data) { return SecurityCommand(kAtaSecuritySetPassword, data); }

bool clAta::SecurityDisablePassword(const uint8_t* data) {
  return SecurityCommand(kAtaSecurityDisablePassword, data);
}

bool clAta::SecurityFreezeLock() { return SecurityCommand(kAtaSecurityFreezeLock, nullptr); }

bool clAta::SecurityErasePrepare() { return SecurityCommand(kAtaSecurityErasePrepare, nullptr); }

bool clAta::SecurityEraseUnit(const uint8_t* data) { return SecurityCommand(kAtaSecurityEraseUnit, data); }

bool clAta::SmartEnable() { return SmartCommand(kSmartEnable, 0, nullptr); }

bool clAta::SmartDisable() { return SmartCommand(kSmartDisable, 0, nullptr); }

// The count fills the sector count register: 1 for the reads of one sector, the on or off value
// for autosave, otherwise 0.
bool clAta::SmartCommand(uint8_t feature, uint8_t count, uint8_t* buffer) {
  IDEREGS registers = MakeSmartRegisters(feature, count);
  if (buffer) return DataInCommand(&registers, buffer);
  IDEREGS out;
  return NonDataCommand(&registers, &out);
}

uint16_t clAta::SmartReturnStatus() {
  IDEREGS registers = MakeSmartRegisters(kSmartReturnStatus, 0);
  IDEREGS out;
  if (!NonDataCommand(&registers, &out)) return 0;
  // The drive answers in the two cylinder registers: 0x4F and 0xC2 unchanged give 0x4FC2, while an
  // exceeded threshold gives 0xF42C. The 0 above therefore stands apart as a failed command.
  return static_cast<uint16_t>(out.bCylLowReg << 8 | out.bCylHighReg);
}

bool clAta::SmartReadThresholds(uint8_t* buffer) { return SmartCommand(kSmartReadThresholds, 1, buffer); }

bool clAta::SmartReadData(uint8_t* buffer) { return SmartCommand(kSmartReadData, 1, buffer); }

bool clAta::SmartSaveAttributes() { return SmartCommand(kSmartSaveAttributes, 0, nullptr); }

bool clAta::SmartAutosaveOff() { return SmartCommand(kSmartAutosave, kSmartAutosaveOff, nullptr); }

bool clAta::SmartAutosaveOn() { return SmartCommand(kSmartAutosave, kSmartAutosaveOn, nullptr); }
