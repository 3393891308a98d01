// The ATA channel of a disk: ATA task-file commands sent to the drive. Of these the
// suite uses IDENTIFY DEVICE (ReadIdentify), which tells the drive's addressing mode and
// capacity; the security and SMART commands are offered with the class. The base class
// builds the commands and sends them through NonDataCommand, DataInCommand and
// DataOutCommand, which fail here; the NT back ends (clNtIdeAta, clNtScsiAta) send them
// on the owner disk's handle. The channel's owner (clOrvuObject) is the disk that created
// it; that disk deletes it.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>

#include "common/Clorvuobject.h"

class clSmartAttributeTable;

// ATA commands and SMART features.
enum : uint8_t {
  kAtaIdentifyDevice = 0xEC,
  kAtaSmart = 0xB0,
  kAtaSecuritySetPassword = 0xF1,
  kAtaSecurityUnlock = 0xF2,
  kAtaSecurityErasePrepare = 0xF3,
  kAtaSecurityEraseUnit = 0xF4,
  kAtaSecurityFreezeLock = 0xF5,
  kAtaSecurityDisablePassword = 0xF6,
  kSmartReadData = 0xD0,
  kSmartReadThresholds = 0xD1,
  kSmartAutosave = 0xD2,
  kSmartSaveAttributes = 0xD3,
  kSmartEnable = 0xD8,
  kSmartDisable = 0xD9,
  kSmartReturnStatus = 0xDA,
};
// Sector count of the autosave command: off and on.
enum : uint8_t { kSmartAutosaveOff = 0x00, kSmartAutosaveOn = 0xF1 };
// IDENTIFY data, SMART data and security data are one sector each.
const uint32_t kAtaSectorSize = 512;

class clAta : public clOrvuObject {
 public:
  ~clAta() override;

  // The native maximum address after a host protected area; not read by this suite.
  virtual uint64_t ReadNativeMax() { return 0; }
  // IDENTIFY DEVICE into a 512-byte buffer, which is zeroed first; false for null.
  virtual bool Identify(uint8_t* buffer);
  // User and native capacity from the stored IDENTIFY data (nothing without it).
  virtual void ComputeCapacity();
  virtual void Reserved6() {}
  // A security command; with data (512 bytes) a data-out command, else a non-data one.
  virtual bool SecurityCommand(uint8_t command, const uint8_t* data);
  virtual bool SecurityUnlock(const uint8_t* data);
  virtual bool SecuritySetPassword(const uint8_t* data);
  virtual bool SecurityDisablePassword(const uint8_t* data);
  virtual bool SecurityFreezeLock();
  virtual bool SecurityErasePrepare();
  virtual bool SecurityEraseUnit(const uint8_t* data);
  virtual bool SmartEnable();
  virtual bool SmartDisable();
  // SMART with a feature and sector count; with a buffer (512 bytes) a data-in command.
  virtual bool SmartCommand(uint8_t feature, uint8_t count, uint8_t* buffer);
  // The drive's SMART status: its LBA mid byte times 256 plus its LBA high byte (0x4FC2
  // when no threshold is exceeded, 0xF42C when one is); 0 on failure.
  virtual uint16_t SmartReturnStatus();
  virtual bool SmartReadThresholds(uint8_t* buffer);
  virtual bool SmartReadData(uint8_t* buffer);
  virtual bool SmartSaveAttributes();
  virtual bool SmartAutosaveOff();
  virtual bool SmartAutosaveOn();
  // The transports of the task-file commands; none here.
  virtual bool NonDataCommand(IDEREGS* in, IDEREGS* out) { return false; }
  virtual bool DataInCommand(IDEREGS* registers, uint8_t* buffer) { return false; }
  virtual bool DataOutCommand(IDEREGS* registers, const uint8_t* data) { return false; }
  virtual int Reserved26() { return 0; }
  virtual int Reserved27() { return 0; }
  virtual int Reserved28() { return 0; }

  // Up to three IDENTIFY DEVICE attempts; the first that gives plausible data
  // (ValidateIdentify) is stored, analysed and gives the capacity. False after three
  // failures, with the data stored before (if any) kept.
  bool ReadIdentify();

  // The stored IDENTIFY data (512 bytes), or null.
  const uint8_t* GetIdentify() const { return identify_; }
  // 28, or 48 when the drive supports and enabled 48-bit addressing.
  uint8_t AddressingMode() const { return addressingMode_; }
  // True when the drive supports and enabled the host protected area feature.
  bool HasProtectedArea() const { return protectedArea_ != 0; }
  uint64_t UserCapacity() const { return userCapacity_; }
  uint64_t NativeCapacity() const { return nativeCapacity_; }
  // The SMART attribute table, owned by the channel; none unless one is given.
  clSmartAttributeTable* GetSmartTable() const { return smartTable_; }
  void SetSmartTable(clSmartAttributeTable* table);

 protected:
  // Addressing mode and protected-area flag from the stored IDENTIFY data.
  void AnalyzeIdentify();

 private:
  uint8_t* identify_ = nullptr;
  uint8_t addressingMode_ = 28;
  uint8_t protectedArea_ = 0;
  uint64_t userCapacity_ = 0;
  uint64_t nativeCapacity_ = 0;
  clSmartAttributeTable* smartTable_ = nullptr;
};

// Registers of a command to the master drive: all zero except drive/head (0xA0), the
// command and the two given registers.
IDEREGS MakeAtaRegisters(uint8_t command, uint8_t features = 0, uint8_t sectorCount = 0);
// Registers of a SMART command: the feature and count, LBA mid 0x4F, LBA high 0xC2.
IDEREGS MakeSmartRegisters(uint8_t feature, uint8_t sectorCount);
// True when 512 bytes of IDENTIFY data are plausible: every byte of the serial number
// (words 10-19), firmware revision (words 23-26) and model (words 27-46) is 0 or in 0x20
// to 0x7A, and, when byte 510 carries the signature 0xA5, all 512 bytes add up to 0
// modulo 256. False for null.
bool ValidateIdentify(const uint8_t* identify);
