// Base of everything that has sectors (disks and drives): sector size and count and
// sector reads and writes addressed by 64-bit sector numbers. Sectors are 512 bytes
// everywhere in the suite: a sector number times 512 is the byte offset on the device.
#pragma once

#include <cstdint>

#include "device/Cldevice.h"

class clStorage : public clDevice {
 public:
  virtual uint32_t GetSectorSize() { return 0; }
  virtual uint64_t GetSectorCount() { return 0; }
  // Reads or writes count sectors; the buffer holds count * 512 bytes.
  virtual bool ReadSectors(uint64_t first, void* buffer, uint32_t count) { return false; }
  virtual bool WriteSectors(uint64_t first, const void* buffer, uint32_t count) { return false; }

  // Writes count zero-filled sectors from the first on, in chunks of at most 64 sectors
  // (fewer when memory is short). False when a write fails (the sectors written before
  // stay written) or when not even one sector's buffer can be had. A count of 0 writes
  // nothing and succeeds.
  bool ZeroFill(uint64_t first, uint32_t count);
};
