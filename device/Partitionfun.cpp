/*
 * Reads a disk's partition sectors into one growing list with absolute start addresses.
 * ReadPartitionTable drives the walk: it checks a sector, appends its four entries, rebases them
 * and follows the extended entry to the next sector. FindPartitionLength runs that walk afresh for
 * each lookup and frees the list. The other functions work on memory alone.
 */
#include "device/Partitionfun.h"

#include <cstring>

#include "common/Memutil.h"
#include "device/Cldisk.h"

namespace {

const int kEntriesPerSector = 4;
const size_t kFirstEntry = 446;
const uint32_t kSectorSize = 512;

}  // namespace

bool IsValidPartitionEntry(const PartitionEntry* entry) {
  if (!entry) return false;
  switch (entry->bootFlag) {
    case 0x80:
      return entry->type != 0 && entry->firstLba != 0 && entry->sectorCount != 0;
    case 0x00:
      if (entry->type != 0) return entry->firstLba != 0 && entry->sectorCount != 0;
      // An entry without a type must be wholly empty; a leftover start or size makes the entire
      // sector invalid.
      return entry->firstLba == 0 && entry->sectorCount == 0;
    default:
      return false;
  }
}

bool IsValidMbr(const uint8_t* sector) {
  if (!sector || sector[510] != 0x55 || sector[511] != 0xAA) return false;
  for (int i = 0; i < kEntriesPerSector; ++i) {
    PartitionEntry entry;
    memcpy(&entry, sector + kFirstEntry + i * sizeof(PartitionEntry), sizeof(entry));
    if (!IsValidPartitionEntry(&entry)) return false;
  }
  return true;
}

PartitionEntry* AppendPartitionEntries(const uint8_t* sector, PartitionEntry* entries, int count) {
  auto* grown = static_cast<PartitionEntry*>(MemAllocZero((count + kEntriesPerSector) * sizeof(PartitionEntry)));
  if (grown) {
    if (count > 0) memcpy(grown, entries, count * sizeof(PartitionEntry));
    memcpy(grown + count, sector + kFirstEntry, kEntriesPerSector * sizeof(PartitionEntry));
  }
  // The old array is gone in either case, so the caller must replace its pointer with the result,
  // even a null one.
  MemFree(entries);
  return grown;
}

bool RebasePartitionEntries(PartitionEntry* entries, uint32_t sectorLba, uint32_t extendedBase) {
  bool fits = true;
  for (int i = 0; i < kEntriesPerSector; ++i) {
    PartitionEntry& e = entries[i];
    if (e.sectorCount == 0) continue;
    // In the MBR both bases are 0 and nothing moves. With the extended partition at 1000, an EBR
    // at 6000 turns a partition start of 63 into 6063 and a link of 9000 into 10000.
    const uint32_t base = IsExtendedPartitionType(e.type) ? extendedBase : sectorLba;
    // Comparing with the room left avoids a sum that would wrap: with base 0xFFFFFF00, a start of
    // 0xFF still fits and 0x100 does not.
    if (e.firstLba > UINT32_MAX - base) {
      fits = false;  // the absolute start lies beyond 32 bits: left as stored
      continue;
    }
    e.firstLba += base;
  }
  return fits;
}

bool IsExtendedPartitionType(uint8_t type) { return type == 0x05 || type == 0x0F; }

int FindExtendedEntry(const PartitionEntry* entries) {
  for (int i = 0; i < kEntriesPerSector; ++i) {
    if (IsExtendedPartitionType(entries[i].type)) return i;
  }
  return -1;
}

uint32_t FindPartitionSectors(const PartitionEntry* entries, int count, uint32_t firstLba) {
  if (!entries) return 0;
  for (int i = 0; i < count; ++i) {
    // Extended entries are compared too, so the start of an extended partition finds its size.
    // Looking for 0 can only meet empty entries, which also gives 0.
    if (entries[i].firstLba == firstLba) return entries[i].sectorCount;
  }
  return 0;
}

PartitionEntry* ReadPartitionTable(clDisk* disk, int* count) {
  *count = 0;
  if (!disk) return nullptr;
  auto* sector = static_cast<uint8_t*>(MemAllocZero(kSectorSize));
  if (!sector) return nullptr;
  PartitionEntry* entries = nullptr;
  uint32_t lba = 0, extendedBase = 0;
  for (int read = 0; read < kMaxPartitionSectors; ++read) {
    if (!disk->ReadDiskSectors(lba, sector, 1) || !IsValidMbr(sector)) break;
    // The count is raised only after rebasing succeeds. If that fails, the four new entries lie in
    // the array but outside the count, so callers do not see them.
    entries = AppendPartitionEntries(sector, entries, *count);
    if (!entries) break;
    PartitionEntry* added = entries + *count;
    // A sector whose entries lie beyond 32 bits is not a partition sector: the walk
    // ends before it, as at any other invalid sector.
    if (!RebasePartitionEntries(added, lba, extendedBase)) break;
    *count += kEntriesPerSector;
    // Searched after rebasing, so the link found is already an absolute sector number.
    const int extended = FindExtendedEntry(added);
    if (extended < 0) break;
    // Each link leads further into the disk: one that points back to its own record or
    // an earlier one would go round in a circle.
    if (added[extended].firstLba <= lba) break;
    lba = added[extended].firstLba;
    // Set once, at the first link, since all later links count from there. Zero can mean "not yet
    // set" because the check above lets only addresses above 0 through.
    if (extendedBase == 0) extendedBase = lba;
  }
  MemFree(sector);
  return entries;
}

uint32_t FindPartitionLength(clDisk* disk, uint32_t firstLba) {
  int count = 0;
  PartitionEntry* entries = ReadPartitionTable(disk, &count);
  // The list can be null with a count above 0 when memory ran out; the search tests the pointer
  // first and gives 0.
  const uint32_t sectors = FindPartitionSectors(entries, count, firstLba);
  MemFree(entries);
  return sectors;
}
