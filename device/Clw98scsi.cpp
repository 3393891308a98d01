/*
 * Forwards each command to the matching ASPI function and puts the path, target and lun of the
 * channel in front. Command, buffer, length and result pass through unchanged.
 */
#include "device/Clw98scsi.h"

#include "device/Aspifun.h"

bool clW98Scsi::ExecuteIn(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t* length) {
  return AspiExecuteIn(PathId(), TargetId(), Lun(), cdb, cdbLength, buffer, length);
}

const uint8_t* clW98Scsi::ExecuteInShared(const uint8_t* cdb, uint8_t cdbLength, uint16_t* length) {
  return AspiExecuteInShared(PathId(), TargetId(), Lun(), cdb, cdbLength, length);
}

bool clW98Scsi::ExecuteOut(const uint8_t* cdb, uint8_t cdbLength, const void* buffer, uint32_t* length) {
  return AspiExecuteOut(PathId(), TargetId(), Lun(), cdb, cdbLength, buffer, length);
}
