// The media of a simulated disk: bad sectors, whose reads, writes or verifies fail
// every time, however often they are retried, as a disk with damaged media answers. A
// request fails when any sector it covers is in the set of its kind. Sector numbers
// count from the start of the disk; a volume's transfers and verifies reach its disk's
// sectors. (The verify that reads its sectors when clSimDisk::verifyReadsImage is set,
// clSimDisk::ReadForVerify, lives in the .cpp of this unit too.)
#pragma once

#include <windows.h>

#include <cstdint>
#include <set>

struct clSimBadSectors {
  std::set<uint64_t> reads;
  std::set<uint64_t> writes;
  std::set<uint64_t> verifies;  // IOCTL_DISK_VERIFY
  DWORD error = ERROR_CRC;

  // True when the bytes from the offset on, count of them, touch a sector of the set.
  static bool Touches(const std::set<uint64_t>& sectors, uint64_t offset, uint64_t count);
};
