// The FAT formatter: lays a new FAT16 or FAT32 file system onto a region of a disk (a
// first sector and a sector count on a clDisk) with direct sector writes. It chooses the
// cluster size and the FAT size, writes both file allocation tables, the root directory
// and the boot sectors, and reports every piece of work to a progress step, whose cancel
// flag it polls after each one.
//
// Calling order: SetStep and SetTarget, PrepareDriveFormat, RunDriveFormat, then read
// the free and bad sectors. A region of at most 65,535 sectors gets a FAT16, a larger
// one a FAT32; a region too small for FAT32 clusters (65,536 to 66,580 sectors) gets a
// FAT16 with a 32-bit sector count. A region whose start or count needs more than 32
// bits cannot be described by a boot sector and is refused.
//
// A format first writes a zero sector over the old boot sector, so that a format cut
// short (a cancel, a failing write, a disk pulled out) never leaves the old boot sector
// describing a file system over FATs that are already empty.
//
// Sector numbers are relative to the region. On-disk layout of a FAT32 (R reserved
// sectors, two FATs of F sectors, clusters of S sectors from sector R + 2F): boot sector
// at 0 and its copy at 6, FSInfo at 1, FATs at R and R + F, the root directory in the
// first cluster that can be written (normally cluster 2). A FAT16 has R = 8 and 32
// root-directory sectors between the FATs and the clusters. Everything else in the
// region keeps its contents. The engine owns its two buffers, neither the region's disk
// nor the step; it closes the disk's handles when a format ends.
#pragma once

#include <cstdint>

class clDisk;
class clStep;

// Result codes of the formatter; the format dialog turns them into messages.
enum : int {
  kFormatOk = 0,
  kFormatNotPrepared = 3001,  // no target, not prepared, or no layout for the region
  kFormatNoMemory = 3002,
  kFormatReadFailed = 3004,
  kFormatWriteFailed = 3005,
  kFormatCancelled = 3006,
};

// What the engine is prepared for (the FAT16 kind is its partition type).
enum : uint8_t { kFormatKindNone = 0, kFormatKindFat16 = 6, kFormatKindFat32 = 12 };

// FAT entries the formatter writes.
const uint32_t kFat32EndOfChain = 0x0FFFFFFF;
const uint32_t kFat32BadCluster = 0x0FFFFFF7;

// The work buffer: 64 sectors, the most that one zeroing write moves.
const uint32_t kFormatChunkSectors = 64;

class clDriveFormat {
 public:
  clDriveFormat() = default;
  clDriveFormat(const clDriveFormat&) = delete;
  clDriveFormat& operator=(const clDriveFormat&) = delete;

  // Format the prepared region. The label is 11 space-padded bytes or null ("NO NAME"
  // in the boot sector and no label entry in the root directory).
  virtual int FormatFat16(const char* label, uint32_t serial);
  virtual int FormatFat32(const char* label, uint32_t serial);
  // Frees both buffers.
  virtual ~clDriveFormat();
  // Size the region and build its boot sector.
  virtual int PrepareFat16();
  virtual int PrepareFat32();

  // The progress step (not owned; none is allowed).
  void SetStep(clStep* step) { step_ = step; }
  clStep* Step() const { return step_; }
  // The region: count sectors of the disk from its sector start (the disk not owned;
  // null for none). The boot sector's hidden-sector field holds the start.
  void SetTarget(clDisk* disk, uint64_t start, uint64_t count);
  clDisk* TargetDisk() const { return disk_; }
  // Reserved sectors to use instead of the default of the kind (32 for FAT32, 8 for
  // FAT16); 0 for the default.
  void SetReservedSectors(uint16_t reserved) { presetReserved_ = reserved; }

  // FAT16 for a region of at most 65,535 sectors, FAT32 for a larger one (FAT16 when
  // the region is too small for FAT32's clusters). 3001 without a target, for a region
  // beyond 32 bits, or when no layout fits.
  int PrepareDriveFormat();
  // Formats with the prepared kind; 3001 without a target or before a prepare. The
  // disk's handles are closed afterwards, whatever the result.
  int RunDriveFormat(const char* label, uint32_t serial);
  // Whether the last RunDriveFormat wrote any sector (its first write clears the old
  // boot sector); a format that wrote nothing left the region as it was.
  bool Written() const { return written_; }

  uint8_t Kind() const { return kind_; }
  uint32_t ReservedSectors() const { return reserved_; }        // R
  uint32_t SectorsPerCluster() const { return sectorsPerCluster_; }  // S
  uint32_t FatSectors() const { return fatSectors_; }          // F
  uint32_t RootDirSectors() const { return rootDirSectors_; }  // D: 32 for FAT16, 0 for FAT32
  uint64_t ClusterCount() const { return clusterCount_; }       // C
  // The number after the last cluster, C + 2.
  uint64_t ClusterEnd() const { return clusterEnd_; }
  // FAT32: the cluster that holds the root directory (0 until it is written).
  uint32_t RootCluster() const { return rootCluster_; }
  uint64_t FreeSectors() const { return freeSectors_; }
  uint64_t BadSectors() const { return badSectors_; }
  // The boot sector as prepared (and, after a format, as written); null before.
  const uint8_t* BootSector() const { return boot_; }
  // First sector of a FAT32 cluster: R + 2F + (n - 2) S.
  uint64_t ClusterToSector(uint32_t cluster) const;

 protected:
  // Sets a FAT32 entry in both FATs by reading, changing and writing its FAT sector.
  bool SetFat32Entry(uint32_t cluster, uint32_t value);
  // Asks the region's disk to verify sectors of the region.
  bool VerifySectors(uint64_t sector, uint32_t count);
  void CountBad(uint64_t sectors);

  // The step's counters; without a step nothing is counted and nothing cancels.
  void AddStepTotal(uint64_t bytes);
  void AddMainTotal(uint64_t bytes);
  void AddMainDone(uint64_t bytes);
  bool AddDoneCheckCancel(uint64_t bytes);
  bool AddMainDoneCheckCancel(uint64_t bytes);

 private:
  bool HasTarget() const;
  void FreeBuffers();
  // The first steps of both prepares: checks, buffers, the preset reserved count. 0 or
  // a result code.
  int BeginPrepare();
  // The last steps: geometry, cluster count, free space, step total, kind.
  void EndPrepare(uint8_t kind, uint64_t stepSectors);
  int AllocWorkBuffer();
  bool ReadRegion(uint64_t sector, void* buffer, uint32_t count);
  bool WriteRegion(uint64_t sector, const void* buffer, uint32_t count);

  int ClearBootSector();
  int WriteZeroSectors(uint64_t start, uint64_t count);
  // The heads of both FATs (the two reserved entries), then the rest of them zeroed.
  int InitFatTables(const uint8_t* head, uint32_t headBytes);
  int WriteDirArea(uint64_t start, uint64_t count, const char* label);
  int AllocFat32RootCluster(const char* label);
  int WriteFat32BootSectors(uint32_t serial);
  int WriteFat16BootSector(uint32_t serial);

  clStep* step_ = nullptr;
  clDisk* disk_ = nullptr;
  uint64_t start_ = 0;
  uint64_t count_ = 0;
  uint8_t* boot_ = nullptr;  // 512 bytes
  uint8_t* work_ = nullptr;  // kFormatChunkSectors sectors
  uint8_t kind_ = kFormatKindNone;
  uint16_t presetReserved_ = 0;
  uint32_t reserved_ = 0;
  uint32_t sectorsPerCluster_ = 0;
  uint32_t fatSectors_ = 0;
  uint32_t rootDirSectors_ = 0;
  uint64_t clusterCount_ = 0;
  uint64_t clusterEnd_ = 0;
  uint32_t rootCluster_ = 0;
  uint64_t freeSectors_ = 0;
  uint64_t badSectors_ = 0;
  bool written_ = false;
};
