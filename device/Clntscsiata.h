// The ATA channel of an ATA drive behind a SCSI miniport (a disk whose bus is reported as
// SCSI): IDENTIFY DEVICE and SMART go out as the miniport's "SCSIDISK" requests
// (IOCTL_SCSI_MINIPORT with SRB_IO_CONTROL), one control code per operation.
#pragma once

#include "device/Clntata.h"

class clNtScsiAta : public clNtAta {
 public:
  bool Identify(uint8_t* buffer) override;
  bool SmartEnable() override;
  bool SmartDisable() override;
  uint16_t SmartReturnStatus() override;
  bool SmartReadThresholds(uint8_t* buffer) override;
  bool SmartReadData(uint8_t* buffer) override;
  bool SmartSaveAttributes() override;
  bool SmartAutosaveOff() override;
  bool SmartAutosaveOn() override;

 private:
  // One miniport request with the control code and registers; dataLength bytes of the
  // answer are copied to data.
  bool ScsiMiniportCommand(DWORD controlCode, const IDEREGS& registers, void* data, uint32_t dataLength);
};
