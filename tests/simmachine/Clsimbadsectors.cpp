/*
 * Tests a byte range against a set of 512-byte sectors.
 */
#include "tests/simmachine/Clsimbadsectors.h"

bool clSimBadSectors::Touches(const std::set<uint64_t>& sectors, uint64_t offset, uint64_t count) {
  if (sectors.empty() || count == 0) return false;
  // Offset 1000, count 100: sectors 1 to 2.
  const uint64_t first = offset / 512, last = (offset + count - 1) / 512;
  auto it = sectors.lower_bound(first);
  return it != sectors.end() && *it <= last;
}
