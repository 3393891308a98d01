// The ATA channel of a disk on an ATA bus: IDENTIFY DEVICE and SMART go out as the SMART
// drive requests of the disk driver (SMART_RCV_DRIVE_DATA, SMART_SEND_DRIVE_COMMAND),
// the other commands as IDE pass-through requests (IOCTL_IDE_PASS_THROUGH).
#pragma once

#include "device/Clntata.h"

class clNtIdeAta : public clNtAta {
 public:
  bool Identify(uint8_t* buffer) override;
  bool SmartCommand(uint8_t feature, uint8_t count, uint8_t* buffer) override;
  uint16_t SmartReturnStatus() override;
  // Both set drive/head to 0xA0 and the reserved byte to 0 in the caller's registers.
  bool NonDataCommand(IDEREGS* in, IDEREGS* out) override;
  bool DataInCommand(IDEREGS* registers, uint8_t* buffer) override;

 private:
  // A SMART drive request with the registers; dataLength bytes of the answer (behind
  // its 16-byte header) are copied to data.
  bool SmartIoctl(DWORD code, const IDEREGS& registers, void* data, uint32_t dataLength);
};
