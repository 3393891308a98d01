/*
 * Clears a range of sectors by writing one zero-filled buffer repeatedly.
 */
#include "device/Clstorage.h"

#include <cstdint>

#include "common/Memutil.h"

bool clStorage::ZeroFill(uint64_t first, uint32_t count) {
  if (count == 0) return true;
  const uint32_t sectorSize = GetSectorSize();
  if (sectorSize == 0) return false;
  uint32_t chunk = count < 64 ? count : 64;
  void* buffer = nullptr;
  // A size beyond the address space counts as an allocation that failed.
  auto allocate = [sectorSize](uint32_t sectors) -> void* {
    // The product is formed in 64 bits so that it cannot wrap before the size test.
    const uint64_t size = static_cast<uint64_t>(sectors) * sectorSize;
    return size <= SIZE_MAX ? MemAllocZero(static_cast<size_t>(size)) : nullptr;
  };
  while (!(buffer = allocate(chunk))) {
    // Each failed allocation retries with one sector less.
    if (--chunk == 0) return false;
  }
  for (uint32_t done = 0; done < count;) {
    // The last write may be shorter: 150 sectors go out as 64, 64 and 22.
    const uint32_t n = chunk < count - done ? chunk : count - done;
    if (!WriteSectors(first + done, buffer, n)) {
      MemFree(buffer);
      return false;
    }
    done += n;
  }
  MemFree(buffer);
  return true;
}
