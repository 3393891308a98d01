// The partition table of a disk: the master boot record (MBR) at sector 0 and the chain
// of extended boot records (EBR) behind an extended partition.
//
// A partition sector holds four 16-byte entries at bytes 446, 462, 478 and 494 and the
// signature 0x55 0xAA at bytes 510 and 511. A partition list is a heap array of entries
// copied from the sectors read, four per sector with empty entries kept, whose first-LBA
// fields have been made absolute (counted from sector 0 of the disk). The caller frees
// it with MemFree.
#pragma once

#include <cstdint>

class clDisk;

#pragma pack(push, 1)
struct PartitionEntry {
  uint8_t bootFlag;      // 0x00, or 0x80 for the boot partition
  uint8_t firstChs[3];   // not read
  uint8_t type;
  uint8_t lastChs[3];    // not read
  uint32_t firstLba;
  uint32_t sectorCount;
};
#pragma pack(pop)
static_assert(sizeof(PartitionEntry) == 16, "a partition entry is 16 bytes");

// The most partition sectors (the MBR and the EBRs behind it) that one walk reads.
const int kMaxPartitionSectors = 128;

// Boot flag 0x80: valid when type, first LBA and size are all non-zero. Boot flag 0:
// valid with a non-zero type and non-zero first LBA and size, or as an empty entry (type,
// first LBA and size all 0). Any other boot flag: invalid.
bool IsValidPartitionEntry(const PartitionEntry* entry);
// A non-null sector (512 bytes) with the signature and four valid entries.
bool IsValidMbr(const uint8_t* sector);
// A new heap array of the count entries followed by the sector's four; the old array is
// freed, also when the new one cannot be had (null then).
PartitionEntry* AppendPartitionEntries(const uint8_t* sector, PartitionEntry* entries, int count);
// Makes the first LBAs of four entries read from the partition sector at sectorLba
// absolute: an extended entry (the link to the next EBR) counts from the start of the
// first extended partition, any other from the sector itself. Empty entries (0 sectors)
// stay as stored. False when an entry's absolute start does not fit in 32 bits (that
// entry stays as stored).
bool RebasePartitionEntries(PartitionEntry* entries, uint32_t sectorLba, uint32_t extendedBase);
// True for the extended types 0x05 and 0x0F.
bool IsExtendedPartitionType(uint8_t type);
// The index (0 to 3) of the first extended entry of four, or -1.
int FindExtendedEntry(const PartitionEntry* entries);
// The size of the first entry whose first LBA equals the value; 0 when none (or null).
uint32_t FindPartitionSectors(const PartitionEntry* entries, int count, uint32_t firstLba);

// The disk's partition list and its number of entries (a multiple of 4), read with the
// disk's raw sector reads. The walk ends at an unreadable or invalid sector (one whose
// entries lie beyond 32 bits included), at a sector without an extended entry, at a
// link that does not lead further into the disk (a chain that points back to its own
// record or an earlier one), or after kMaxPartitionSectors sectors; what was read before
// stays in the list. Null (count 0) when the MBR is unreadable or invalid, and null with
// the count collected so far when memory runs out.
PartitionEntry* ReadPartitionTable(clDisk* disk, int* count);
// The size of the partition whose absolute first LBA equals the value; 0 when none or
// when the table cannot be read.
uint32_t FindPartitionLength(clDisk* disk, uint32_t firstLba);
