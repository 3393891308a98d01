/*
 * Lays an empty FAT16 or FAT32 file system over a region of a disk. The calls go in order: set the
 * target, prepare, run. Preparing builds the boot record in memory and derives the geometry from
 * it without writing to the disk; running then erases the old boot sector, fills the FATs and the
 * root directory, and writes the new boot sector. Reads and writes use region-relative sector
 * numbers that are shifted by the region's start. Progress and cancelling go through an optional
 * step object.
 */
#include "format/Cldriveformat.h"

#include <cstring>

#include "common/Clstep.h"
#include "common/Memutil.h"
#include "device/Cldisk.h"
#include "format/Fatbootutil.h"

namespace {

// One full chunk for the zeroing loop. FAT32 formatting also borrows the start of the buffer for
// single sectors that it reads, edits and writes back.
const uint32_t kWorkBufferBytes = kFormatChunkSectors * kFatSectorSize;
// The two reserved entries at the head of each FAT (media byte 0xF8).
const uint8_t kFat32Head[8] = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t kFat16Head[4] = {0xF8, 0xFF, 0xFF, 0xFF};
const uint8_t kFat32Jump[3] = {0xEB, 0x58, 0x90};
const uint8_t kFat16Jump[3] = {0xEB, 0x3C, 0x90};
const uint8_t kVolumeLabelAttribute = 0x08;

void SealBootSector(uint8_t* boot, const uint8_t* jump) {
  memcpy(boot, jump, 3);
  boot[510] = 0x55;
  boot[511] = 0xAA;
}

}  // namespace

clDriveFormat::~clDriveFormat() { FreeBuffers(); }

// Only stores the region. The geometry of an earlier prepare is left as it was, so a prepare has
// to follow before the next run. The disk is borrowed; the destructor frees just the buffers.
void clDriveFormat::SetTarget(clDisk* disk, uint64_t start, uint64_t count) {
  disk_ = disk;
  start_ = start;
  count_ = count;
}

// The boot sector holds start and count in 32-bit fields: a region beyond them has no
// boot sector that describes it.
bool clDriveFormat::HasTarget() const { return disk_ && start_ <= 0xFFFFFFFFu && count_ <= 0xFFFFFFFFu; }

// Also drops the prepared kind, so a run returns kFormatNotPrepared until the next prepare
// succeeds.
void clDriveFormat::FreeBuffers() {
  MemFree(boot_);
  boot_ = nullptr;
  MemFree(work_);
  work_ = nullptr;
  kind_ = kFormatKindNone;
}

bool clDriveFormat::ReadRegion(uint64_t sector, void* buffer, uint32_t count) {
  return disk_->ReadDiskSectors(start_ + sector, buffer, count);
}

bool clDriveFormat::WriteRegion(uint64_t sector, const void* buffer, uint32_t count) {
  if (!disk_->WriteDiskSectors(start_ + sector, buffer, count)) return false;
  // Set by the first write that succeeds and kept when a later one fails, so after an error it
  // still tells that the region was touched.
  written_ = true;
  return true;
}

// The old boot sector goes first: a format cut short then leaves no boot sector that
// describes a file system over tables that are already empty.
int clDriveFormat::ClearBootSector() {
  const uint8_t zero[kFatSectorSize] = {};
  return WriteRegion(0, zero, 1) ? kFormatOk : kFormatWriteFailed;
}

bool clDriveFormat::VerifySectors(uint64_t sector, uint32_t count) {
  return disk_ && disk_->VerifySectors(start_ + sector, count);
}

void clDriveFormat::AddStepTotal(uint64_t bytes) {
  if (step_) step_->AddStepTotal(bytes);
}

void clDriveFormat::AddMainTotal(uint64_t bytes) {
  if (step_) step_->AddMainTotal(bytes);
}

void clDriveFormat::AddMainDone(uint64_t bytes) {
  if (step_) step_->AddMainDone(bytes);
}

// Without a step object the answer is true, which means go on: such a format cannot be cancelled.
bool clDriveFormat::AddDoneCheckCancel(uint64_t bytes) { return step_ ? step_->AddDoneCheckCancel(bytes) : true; }

bool clDriveFormat::AddMainDoneCheckCancel(uint64_t bytes) {
  return step_ ? step_->AddMainDoneCheckCancel(bytes) : true;
}

// The sectors move from free to bad, so the caller must pass sectors that are still counted as
// free.
void clDriveFormat::CountBad(uint64_t sectors) {
  badSectors_ += sectors;
  freeSectors_ -= sectors;
}

// Cluster numbers start at 2; a smaller one would wrap in the subtraction. With 32 reserved
// sectors, FATs of 1000 sectors and 8 sectors per cluster, cluster 2 is at sector 2032 and cluster
// 5 at 2056. The root directory area is not added, so the result fits FAT32 only.
uint64_t clDriveFormat::ClusterToSector(uint32_t cluster) const {
  return reserved_ + 2ull * fatSectors_ + static_cast<uint64_t>(cluster - 2) * sectorsPerCluster_;
}

// ---- Preparing ----

int clDriveFormat::PrepareDriveFormat() {
  if (!HasTarget()) return kFormatNotPrepared;
  // Up to 65535 sectors go straight to FAT16; larger regions try FAT32 first.
  if (count_ <= 0xFFFF) return PrepareFat16();
  const int rc = PrepareFat32();
  // Too few sectors for FAT32's clusters even at one sector per cluster.
  return rc == kFormatNotPrepared ? PrepareFat16() : rc;
}

int clDriveFormat::BeginPrepare() {
  if (!HasTarget()) return kFormatNotPrepared;
  // The old preparation is dropped before the new one starts, so a prepare that fails later leaves
  // no kind set and nothing can be run from it.
  FreeBuffers();
  boot_ = static_cast<uint8_t*>(MemAllocZero(kFatSectorSize));
  if (!boot_) return kFormatNoMemory;
  // The preset has to be in the record before the builder runs; the count actually used is read
  // back from the record afterwards.
  reinterpret_cast<FatBpb*>(boot_)->rsvdSecCnt = presetReserved_;
  return kFormatOk;
}

// Needs reserved_, sectorsPerCluster_, fatSectors_ and rootDirSectors_ to be set by the caller.
void clDriveFormat::EndPrepare(uint8_t kind, uint64_t stepSectors) {
  SetBootGeometry(reinterpret_cast<FatBpb*>(boot_), disk_->SectorsPerTrack(), disk_->TracksPerCylinder());
  // The division drops a partial cluster at the end. For 1000000 sectors with 32 reserved, FATs of
  // 977 and 8 per cluster, 998014 / 8 gives 124751 clusters and 998008 free sectors.
  clusterCount_ = (count_ - reserved_ - 2ull * fatSectors_ - rootDirSectors_) / sectorsPerCluster_;
  // One past the highest valid cluster number, because numbering starts at 2.
  clusterEnd_ = clusterCount_ + 2;
  rootCluster_ = 0;
  freeSectors_ = clusterCount_ * sectorsPerCluster_;
  badSectors_ = 0;
  AddStepTotal(stepSectors * kFatSectorSize);
  // Set last: a kind other than none means that the geometry is complete.
  kind_ = kind;
}

int clDriveFormat::PrepareFat32() {
  const int rc = BeginPrepare();
  if (rc != kFormatOk) return rc;
  auto* record = reinterpret_cast<Fat32BootSector*>(boot_);
  if (!BuildFat32BootRecord(record, static_cast<uint32_t>(start_), static_cast<uint32_t>(count_))) {
    return kFormatNotPrepared;
  }
  reserved_ = record->bpb.rsvdSecCnt;
  sectorsPerCluster_ = record->bpb.secPerClus;
  fatSectors_ = record->fatSz32;
  rootDirSectors_ = 0;
  // Both FATs, the root cluster, the boot sector, its copy and FSInfo.
  EndPrepare(kFormatKindFat32, 2ull * fatSectors_ + sectorsPerCluster_ + 3);
  return kFormatOk;
}

int clDriveFormat::PrepareFat16() {
  const int rc = BeginPrepare();
  if (rc != kFormatOk) return rc;
  auto* record = reinterpret_cast<Fat16BootSector*>(boot_);
  if (!BuildFat16BootRecord(record, static_cast<uint32_t>(start_), static_cast<uint32_t>(count_))) {
    return kFormatNotPrepared;
  }
  reserved_ = record->bpb.rsvdSecCnt;
  sectorsPerCluster_ = record->bpb.secPerClus;
  fatSectors_ = record->bpb.fatSz16;
  // Rounded up to whole sectors: 500 entries of 32 bytes are 16000 bytes and take 32 sectors.
  rootDirSectors_ = (record->bpb.rootEntCnt * 32u + kFatSectorSize - 1) / kFatSectorSize;
  // Both FATs, the root directory and the boot sector.
  EndPrepare(kFormatKindFat16, 2ull * fatSectors_ + rootDirSectors_ + 1);
  return kFormatOk;
}

// ---- Formatting ----

int clDriveFormat::RunDriveFormat(const char* label, uint32_t serial) {
  written_ = false;
  if (!HasTarget()) return kFormatNotPrepared;
  int rc = kFormatNotPrepared;
  if (kind_ == kFormatKindFat16) {
    rc = FormatFat16(label, serial);
  } else if (kind_ == kFormatKindFat32) {
    rc = FormatFat32(label, serial);
  }
  // Reached after success, failure and cancel alike, so the disk's handles do not stay open after
  // a run.
  disk_->CloseHandles();
  return rc;
}

// The buffer is kept for later runs until FreeBuffers, so its contents cannot be assumed to be
// zero.
int clDriveFormat::AllocWorkBuffer() {
  if (!work_) work_ = static_cast<uint8_t*>(MemAllocZero(kWorkBufferBytes));
  return work_ ? kFormatOk : kFormatNoMemory;
}

// Each step runs only if the one before succeeded. The new boot sector comes last, so a run
// stopped earlier leaves sector 0 zeroed once the clearing has succeeded.
int clDriveFormat::FormatFat32(const char* label, uint32_t serial) {
  if (!HasTarget() || kind_ != kFormatKindFat32) return kFormatNotPrepared;
  int rc = AllocWorkBuffer();
  if (rc != kFormatOk) return rc;
  SetBootVolumeLabel(&reinterpret_cast<Fat32BootSector*>(boot_)->tail, label);
  rc = ClearBootSector();
  if (rc == kFormatOk) rc = InitFatTables(kFat32Head, sizeof(kFat32Head));
  if (rc == kFormatOk) rc = AllocFat32RootCluster(label);
  if (rc == kFormatOk) rc = WriteFat32BootSectors(serial);
  return rc;
}

int clDriveFormat::FormatFat16(const char* label, uint32_t serial) {
  if (!HasTarget() || kind_ != kFormatKindFat16) return kFormatNotPrepared;
  int rc = AllocWorkBuffer();
  if (rc != kFormatOk) return rc;
  SetBootVolumeLabel(&reinterpret_cast<Fat16BootSector*>(boot_)->tail, label);
  rc = ClearBootSector();
  if (rc == kFormatOk) rc = InitFatTables(kFat16Head, sizeof(kFat16Head));
  // The FAT16 root directory has a fixed place right behind the second FAT. Unlike the FAT32 root
  // it cannot move to another cluster, so a write error here ends the format.
  if (rc == kFormatOk) rc = WriteDirArea(reserved_ + 2ull * fatSectors_, rootDirSectors_, label);
  if (rc == kFormatOk) rc = WriteFat16BootSector(serial);
  return rc;
}

int clDriveFormat::WriteZeroSectors(uint64_t start, uint64_t count) {
  if (!HasTarget() || !work_) return kFormatNotPrepared;
  // Cleared on every call because SetFat32Entry leaves FAT data in this buffer.
  memset(work_, 0, kWorkBufferBytes);
  while (count > 0) {
    const uint32_t n = count < kFormatChunkSectors ? static_cast<uint32_t>(count) : kFormatChunkSectors;
    if (!WriteRegion(start, work_, n)) return kFormatWriteFailed;
    // The cancel is polled after each chunk, so sectors already zeroed stay zeroed. A count of 0
    // writes nothing and succeeds.
    if (!AddDoneCheckCancel(static_cast<uint64_t>(n) * kFatSectorSize)) return kFormatCancelled;
    start += n;
    count -= n;
  }
  return kFormatOk;
}

int clDriveFormat::InitFatTables(const uint8_t* head, uint32_t headBytes) {
  if (!HasTarget()) return kFormatNotPrepared;
  uint8_t sector[kFatSectorSize] = {};
  memcpy(sector, head, headBytes);
  // The first sector of each FAT carries the reserved entries; the rest is zeroed, which marks the
  // clusters free. With 32 reserved sectors and FATs of 1000, the heads go to 32 and 1032, the
  // zeros to 33-1031 and 1033-2031.
  if (!WriteRegion(reserved_, sector, 1) || !WriteRegion(reserved_ + fatSectors_, sector, 1)) {
    return kFormatWriteFailed;
  }
  AddDoneCheckCancel(2 * kFatSectorSize);  // the zeroing that follows polls the cancel
  int rc = WriteZeroSectors(reserved_ + 1, fatSectors_ - 1);
  if (rc == kFormatOk) rc = WriteZeroSectors(reserved_ + fatSectors_ + 1, fatSectors_ - 1);
  return rc;
}

int clDriveFormat::WriteDirArea(uint64_t start, uint64_t count, const char* label) {
  // Sector 0 of the region is the boot sector, so a directory can never start there.
  if (!HasTarget() || start == 0) return kFormatNotPrepared;
  if (!label) return WriteZeroSectors(start, count);
  uint8_t sector[kFatSectorSize] = {};
  // Exactly 11 bytes are copied, without looking for a terminator: the label must already be
  // padded to that length. With a label, count must be at least 1, or count - 1 below would wrap.
  memcpy(sector, label, 11);
  sector[11] = kVolumeLabelAttribute;
  if (!WriteRegion(start, sector, 1)) return kFormatWriteFailed;
  AddDoneCheckCancel(kFatSectorSize);
  return WriteZeroSectors(start + 1, count - 1);
}

// Changes one entry by rewriting its whole sector, 128 entries of 4 bytes each. Cluster 300 is in
// the third FAT sector (300 / 128 = 2) at byte 176 (44 * 4). The sector read from the first FAT is
// written to both, which keeps the copies equal. It overwrites the work buffer.
bool clDriveFormat::SetFat32Entry(uint32_t cluster, uint32_t value) {
  if (!work_) return false;
  const uint64_t sector = reserved_ + cluster / 128;
  if (!ReadRegion(sector, work_, 1)) return false;
  memcpy(work_ + (cluster % 128) * 4, &value, 4);
  return WriteRegion(sector, work_, 1) && WriteRegion(sector + fatSectors_, work_, 1);
}

// The root directory goes into the first cluster that can be written; every cluster
// before it is marked bad in the FATs.
int clDriveFormat::AllocFat32RootCluster(const char* label) {
  if (!HasTarget() || !boot_) return kFormatNotPrepared;
  auto* record = reinterpret_cast<Fat32BootSector*>(boot_);
  for (uint64_t n = 2; n < clusterEnd_; ++n) {
    const uint32_t cluster = static_cast<uint32_t>(n);
    const int rc = WriteDirArea(ClusterToSector(cluster), sectorsPerCluster_, label);
    if (rc == kFormatOk) {
      // Changes only the record in memory; WriteFat32BootSectors puts it on the disk and therefore
      // has to run afterwards.
      record->rootClus = cluster;
      rootCluster_ = cluster;
      freeSectors_ -= sectorsPerCluster_;
      // The root directory is a chain of one cluster, so its entry is the end mark.
      return SetFat32Entry(cluster, kFat32EndOfChain) ? kFormatOk : kFormatWriteFailed;
    }
    // A cancel says nothing about the medium, so the cluster is not marked bad; a failed write
    // goes on to the marking below.
    if (rc == kFormatCancelled) return rc;
    if (!SetFat32Entry(cluster, kFat32BadCluster)) return kFormatWriteFailed;
    AddStepTotal(static_cast<uint64_t>(sectorsPerCluster_) * kFatSectorSize);  // the next cluster is more work
    // With 8 sectors per cluster, and clusters 2 and 3 unwritable, the root lands in cluster 4: 16
    // sectors are bad and the free count has dropped by 24.
    CountBad(sectorsPerCluster_);
  }
  // No cluster in the region could take the directory.
  return kFormatWriteFailed;
}

int clDriveFormat::WriteFat32BootSectors(uint32_t serial) {
  if (!HasTarget() || !boot_ || !work_) return kFormatNotPrepared;
  SealBootSector(boot_, kFat32Jump);
  reinterpret_cast<Fat32BootSector*>(boot_)->tail.volId = serial;
  // Both sectors are written from the same buffer, after the serial and root cluster are in it, so
  // the backup matches the main sector.
  if (!WriteRegion(0, boot_, 1) || !WriteRegion(kFat32BackupBootSector, boot_, 1)) return kFormatWriteFailed;
  // FSInfo is read first, which proves that the region reads back; it is then built
  // whole, since stale bytes of the old sector would spoil its trail signature.
  if (!ReadRegion(kFat32FsInfoSector, work_, 1)) return kFormatReadFailed;
  InitFsInfoSector(work_);
  if (!WriteRegion(kFat32FsInfoSector, work_, 1)) return kFormatWriteFailed;
  AddDoneCheckCancel(3 * kFatSectorSize);  // the last piece of work: a cancel is too late
  return kFormatOk;
}

// FAT16 gets no backup or FSInfo sector here, so this single write completes the format; as with
// FAT32, a cancel at this point is ignored.
int clDriveFormat::WriteFat16BootSector(uint32_t serial) {
  if (!HasTarget() || !boot_) return kFormatNotPrepared;
  SealBootSector(boot_, kFat16Jump);
  reinterpret_cast<Fat16BootSector*>(boot_)->tail.volId = serial;
  if (!WriteRegion(0, boot_, 1)) return kFormatWriteFailed;
  AddDoneCheckCancel(kFatSectorSize);
  return kFormatOk;
}
