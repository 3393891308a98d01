// The SCSI channel of the NT family: each command goes out as one SCSI pass-through
// request (IOCTL_SCSI_PASS_THROUGH) on the device handle that GetHandle gives.
//
// All channels share one request buffer, kept for the life of the process and grown to
// the largest request; a busy flag makes a command that starts while another is in
// progress fail instead of overwriting that buffer. A 32-bit program sends the request
// header in its 32-bit layout. Only when the disks are reached through the maker's proxy
// driver on 64-bit Windows does the request reach the 64-bit disk stack untranslated, and
// the header then takes its 64-bit layout (8 bytes longer).
#pragma once

#include <windows.h>

#include <cstdint>

#include "device/Clscsi.h"

class clNtScsi : public clScsi {
 public:
  bool ExecuteIn(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t* length) override;
  const uint8_t* ExecuteInShared(const uint8_t* cdb, uint8_t cdbLength, uint16_t* length) override;
  bool ExecuteOut(const uint8_t* cdb, uint8_t cdbLength, const void* buffer, uint32_t* length) override;
  // The handle the requests are sent on; none here.
  virtual HANDLE GetHandle() { return INVALID_HANDLE_VALUE; }
};

// One pass-through command to the device at the SCSI address on the handle. Success
// needs the request to succeed and the device to end the command with GOOD status; a
// CHECK CONDITION fails the command (its sense data is not passed on). An invalid
// handle, a null CDB, a CDB longer than 16 bytes or a command while another is in
// progress fails without sending anything.
bool PassThroughIn(HANDLE handle, uint8_t pathId, uint8_t targetId, uint8_t lun, const uint8_t* cdb,
                   uint8_t cdbLength, void* buffer, uint32_t* length);
// The data stays in the shared request buffer until the next pass-through.
const uint8_t* PassThroughInShared(HANDLE handle, uint8_t pathId, uint8_t targetId, uint8_t lun,
                                   const uint8_t* cdb, uint8_t cdbLength, uint16_t* length);
bool PassThroughOut(HANDLE handle, uint8_t pathId, uint8_t targetId, uint8_t lun, const uint8_t* cdb,
                    uint8_t cdbLength, const void* buffer, uint32_t* length);
