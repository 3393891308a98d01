// The SCSI channel of Windows 98 and ME: every command goes through ASPI for Win32
// (device/Aspifun.h) to the host adapter, target and lun of the channel's address.
#pragma once

#include "device/Clscsi.h"

class clW98Scsi : public clScsi {
 public:
  bool ExecuteIn(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t* length) override;
  // At most 1024 bytes: a larger request is cut to that.
  const uint8_t* ExecuteInShared(const uint8_t* cdb, uint8_t cdbLength, uint16_t* length) override;
  bool ExecuteOut(const uint8_t* cdb, uint8_t cdbLength, const void* buffer, uint32_t* length) override;
};
