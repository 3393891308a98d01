// The SCSI command channel of one disk: sends one command descriptor block (CDB) to the
// disk and moves its data in or out. The back ends are clNtScsi (SCSI pass-through on a
// device handle, NT family) and clW98Scsi (ASPI, Windows 98 and ME); the base answers
// every command with failure. The channel's owner (clOrvuObject) is the disk that
// created it; that disk deletes it.
//
// Lengths: on entry the byte count requested (data in) or offered (data out); on success
// the count the back end reports as transferred, never more than was requested. A
// failure leaves the length unchanged.
#pragma once

#include <cstdint>

#include "common/Clorvuobject.h"

class clScsi : public clOrvuObject {
 public:
  // A data-in command into the caller's buffer.
  virtual bool ExecuteIn(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t* length) { return false; }
  // A data-in command whose data stays in a buffer shared by every channel of the back
  // end: the data, valid only until that back end's next command, or null.
  virtual const uint8_t* ExecuteInShared(const uint8_t* cdb, uint8_t cdbLength, uint16_t* length) { return nullptr; }
  // A data-out command from the caller's buffer.
  virtual bool ExecuteOut(const uint8_t* cdb, uint8_t cdbLength, const void* buffer, uint32_t* length) {
    return false;
  }

  // The SCSI address of the disk; all 0 until set. On Windows 9x the path id is the
  // ASPI host adapter number; the port number is known on NT only and is never sent.
  uint8_t PortNumber() const { return portNumber_; }
  uint8_t PathId() const { return pathId_; }
  uint8_t TargetId() const { return targetId_; }
  uint8_t Lun() const { return lun_; }
  void SetAddress(uint8_t portNumber, uint8_t pathId, uint8_t targetId, uint8_t lun) {
    portNumber_ = portNumber;
    pathId_ = pathId;
    targetId_ = targetId;
    lun_ = lun;
  }

 private:
  uint8_t pathId_ = 0;
  uint8_t portNumber_ = 0;
  uint8_t targetId_ = 0;
  uint8_t lun_ = 0;
};
