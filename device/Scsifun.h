// Standard SCSI commands sent through any channel.
#pragma once

#include <cstdint>

class clScsi;

// INQUIRY for the requested number of bytes (6-byte CDB, allocation length in bytes 3
// and 4); the data in the channel's shared buffer, or null (also for a null channel).
// The length becomes the number of bytes the device returned.
const uint8_t* ScsiInquiry(clScsi* scsi, uint16_t* length);
// READ CAPACITY(10): the address of the last block and the block length, both 0 on
// failure. An answer shorter than its 8 bytes is a failure.
bool ScsiReadCapacity(clScsi* scsi, uint32_t* lastLba, uint32_t* blockLength);
// The last block address of ScsiReadCapacity, or 0 on failure.
uint32_t ScsiReadLastLba(clScsi* scsi);
