// The boot records that the formatter writes: the FAT16 and FAT32 boot sectors, the
// FAT32 FSInfo sector, and the sizing that chooses the cluster size and the FAT size for
// a region.
//
// Sectors are 512 bytes; multi-byte fields are little-endian. The sizing keeps every
// file system inside the cluster-count ranges by which readers tell FAT12, FAT16 and
// FAT32 apart: a FAT32 has at least 65,525 clusters and a FAT16 fewer, and a FAT16 at
// least 4,096. (The FAT standard draws the FAT12 line at 4,085, but readers disagree
// up to 4,095: Windows NT 4 wants 4,087, mtools' formatter 4,096.) Outside them a
// reader takes the volume for another FAT type and corrupts it with its first write,
// so a region that fits neither gets no layout.
#pragma once

#include <cstddef>
#include <cstdint>

const uint32_t kFatSectorSize = 512;

#pragma pack(push, 1)
// The fields every FAT boot sector begins with.
struct FatBpb {
  uint8_t jump[3];
  char oemName[8];
  uint16_t bytsPerSec;
  uint8_t secPerClus;
  uint16_t rsvdSecCnt;
  uint8_t numFats;
  uint16_t rootEntCnt;
  uint16_t totSec16;
  uint8_t media;
  uint16_t fatSz16;
  uint16_t secPerTrk;
  uint16_t numHeads;
  uint32_t hiddSec;
  uint32_t totSec32;
};

// Drive number to file-system type: behind the BPB in FAT16, behind the FAT32 fields in
// FAT32.
struct FatBootTail {
  uint8_t drvNum;
  uint8_t reserved1;
  uint8_t bootSig;
  uint32_t volId;
  char volLab[11];
  char filSysType[8];
};

struct Fat16BootSector {
  FatBpb bpb;
  FatBootTail tail;
  uint8_t bootCode[448];
  uint8_t signature[2];
};

struct Fat32BootSector {
  FatBpb bpb;
  uint32_t fatSz32;
  uint16_t extFlags;
  uint16_t fsVer;
  uint32_t rootClus;
  uint16_t fsInfo;
  uint16_t bkBootSec;
  uint8_t reserved[12];
  FatBootTail tail;
  uint8_t bootCode[420];
  uint8_t signature[2];
};
#pragma pack(pop)
static_assert(sizeof(FatBpb) == 36, "the BPB is 36 bytes");
static_assert(sizeof(Fat16BootSector) == 512 && sizeof(Fat32BootSector) == 512, "boot sectors are one sector");
static_assert(offsetof(Fat32BootSector, tail) == 64, "FAT32 DrvNum at 64");

// Where the FAT32 copies of the boot record lie, relative to the region.
const uint32_t kFat32FsInfoSector = 1;
const uint32_t kFat32BackupBootSector = 6;
// Reserved sectors when none are preset.
const uint16_t kFat32DefaultReserved = 32;
const uint16_t kFat16DefaultReserved = 8;
// FAT16 root directory: 512 entries of 32 bytes.
const uint16_t kFat16RootEntries = 512;
const uint32_t kFat16RootDirSectors = 32;
// The cluster-count bounds of the FAT types.
const uint64_t kFat16MinClusters = 4096;
const uint64_t kFat32MinClusters = 65525;

// Volume label field of a boot sector without a label.
extern const char kNoVolumeLabel[11];

// Cluster size and FAT size chosen for a region, and the clusters they leave.
struct FatSizing {
  uint32_t reserved;           // R
  uint32_t sectorsPerCluster;  // S
  uint32_t fatSectors;         // F, per FAT
  uint64_t clusters;           // C, numbered 2 to C + 1
};

// FAT32 sizing of count sectors with reserved sectors (0: the default 32). S starts at 8,
// halves while there are too few clusters and doubles while there are very many; F
// grows by S until it holds an entry for every cluster. False for a count of 0, a count
// too small for the fixed areas, and a region that keeps fewer than 65,525 clusters even
// at one sector per cluster.
bool SizeFat32(uint32_t count, uint32_t reserved, FatSizing* sizing);
// FAT16 sizing with reserved sectors (0: the default 8) and 32 root-directory sectors.
// S is 8 unless that leaves fewer than 4,096 clusters, then the largest of 4, 2 and 1
// that leaves enough. False for a count of 0 and a region too small for 4,096 clusters
// even at one sector per cluster, or too large for a FAT16.
bool SizeFat16(uint32_t count, uint32_t reserved, FatSizing* sizing);

// Fills a FAT32 boot sector for the region from start with count sectors, taking the
// reserved count preset in its RsvdSecCnt (0: the default). Jump, signature and serial
// are left to the writer; the geometry is 63 sectors per track and 255 heads, the root
// directory cluster 2 and the label "NO NAME". False when SizeFat32 finds no layout.
bool BuildFat32BootRecord(Fat32BootSector* record, uint32_t start, uint32_t count);
// The same for FAT16 (SizeFat16, 512 root entries, total sectors by SetTotalSectors).
bool BuildFat16BootRecord(Fat16BootSector* record, uint32_t start, uint32_t count);
// The total sectors of a FAT16 boot record: up to 0xFFFF in TotSec16 (TotSec32 0),
// more in TotSec32 (TotSec16 0).
void SetTotalSectors(FatBpb* bpb, uint64_t count);
// Puts the disk's geometry into the record; a value of 0 keeps the default that the
// builder wrote (a zero geometry is refused by readers).
void SetBootGeometry(FatBpb* bpb, uint32_t sectorsPerTrack, uint32_t heads);
// Puts the eleven label bytes into the record, or "NO NAME" for no label.
void SetBootVolumeLabel(FatBootTail* tail, const char* label);

// Builds the FAT32 FSInfo sector in the 512 bytes given: all zero, the lead, structure
// and trail signatures, and free-cluster count and next-free hint not set (all FF).
void InitFsInfoSector(uint8_t* sector);
