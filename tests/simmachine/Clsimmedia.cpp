/*
 * Tests byte ranges against bad-sector sets, and reads image ranges only to learn whether the
 * reads succeed.
 */
#include "tests/simmachine/Clsimmedia.h"

#include <vector>

#include "tests/simmachine/Clsimmachine.h"

bool clSimBadSectors::Touches(const std::set<uint64_t>& sectors, uint64_t offset, uint64_t count) {
  if (sectors.empty() || count == 0) return false;
  // Both ends are inclusive: offset 511, count 2 gives sectors 0 to 1. Count 0 at offset 0 would
  // wrap below zero, hence the early return.
  const uint64_t first = offset / 512, last = (offset + count - 1) / 512;
  auto it = sectors.lower_bound(first);
  return it != sectors.end() && *it <= last;
}

// Reads the range in pieces of at most 1 MiB and drops the bytes.
bool clSimDisk::ReadForVerify(uint64_t offset, DWORD count) {
  std::vector<uint8_t> buffer(count < (1u << 20) ? count : (1u << 20));
  while (count > 0) {
    const DWORD n = count < buffer.size() ? count : static_cast<DWORD>(buffer.size());
    if (!ReadImage(offset, buffer.data(), n)) return false;
    offset += n;
    count -= n;
  }
  return true;
}
