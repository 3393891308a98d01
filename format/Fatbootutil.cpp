#include "format/Fatbootutil.h"

#include <cstring>

const char kNoVolumeLabel[11] = {'N', 'O', ' ', 'N', 'A', 'M', 'E', ' ', ' ', ' ', ' '};

namespace {

// Bounds on the test value T = C + 3 of the FAT32 sizing: at or below the first there
// are fewer than 65,525 clusters; from the second on a larger cluster is chosen.
const uint64_t kFat32FewClusters = 0xFFF7;
const uint64_t kFat32ManyClusters = 0x3FBFFE;
// FAT16: from this T on a larger cluster is chosen.
const uint64_t kFat16ManyClusters = 0xFFF4;
// A FAT that grows past this many sectors doubles the cluster instead (up to 64).
const uint64_t kFat32LargeFat = 10240;
const uint64_t kFat16LargeFat = 256;
const uint64_t kMaxSectorsPerCluster = 128;

// FAT16 sizing that starts at s sectors per cluster.
bool SizeFat16From(uint64_t count, uint64_t r, uint64_t s, FatSizing* sizing) {
  uint64_t f = s, c = 0;
  for (;;) {
    if (r + 2 * f + kFat16RootDirSectors > count) return false;  // no room for the fixed areas
    c = (count - r - 2 * f - kFat16RootDirSectors) / s;
    if (c + 3 >= kFat16ManyClusters) {
      if (s >= kMaxSectorsPerCluster) return false;
      s *= 2;
      f = s;
      continue;
    }
    if (f >= (c + 2) / 256 + 1) break;  // two bytes per entry, entries 0 to C + 1
    f += s;
    if (s < 64 && f > kFat16LargeFat) {
      s *= 2;
      f = s;
    }
  }
  *sizing = {static_cast<uint32_t>(r), static_cast<uint32_t>(s), static_cast<uint32_t>(f), c};
  return true;
}

void FillBpb(FatBpb* b, const char* oemName, const FatSizing& z, uint32_t start) {
  memcpy(b->oemName, oemName, sizeof(b->oemName));
  b->bytsPerSec = kFatSectorSize;
  b->secPerClus = static_cast<uint8_t>(z.sectorsPerCluster);
  b->rsvdSecCnt = static_cast<uint16_t>(z.reserved);
  b->numFats = 2;
  b->media = 0xF8;
  b->secPerTrk = 63;
  b->numHeads = 255;
  b->hiddSec = start;
}

void FillTail(FatBootTail* t, const char* filSysType) {
  t->drvNum = 0x80;
  t->reserved1 = 0;
  t->bootSig = 0x29;
  t->volId = 0;
  SetBootVolumeLabel(t, nullptr);
  memcpy(t->filSysType, filSysType, sizeof(t->filSysType));
}

}  // namespace

bool SizeFat32(uint32_t count, uint32_t reserved, FatSizing* sizing) {
  const uint64_t r = reserved ? reserved : kFat32DefaultReserved;
  uint64_t s = 8, f = s, c = 0;
  if (count == 0) return false;
  for (;;) {
    if (r + 2 * f > count) return false;  // no room for the fixed areas
    c = (count - r - 2 * f) / s;
    const uint64_t t = c + 3;
    if (t <= kFat32FewClusters) {
      if (s > 1) {
        s /= 2;
        f = s;
        continue;
      }
      // At one sector per cluster the FAT is sized all the same; the count is judged below.
    } else if (t >= kFat32ManyClusters && s < kMaxSectorsPerCluster) {
      // With a 32-bit count, 128 sectors per cluster never leave more clusters than a
      // FAT32 can number (0x0FFFFFF5).
      s *= 2;
      f = s;
      continue;
    }
    if (f >= (c + 2) / 128 + 1) break;  // four bytes per entry, entries 0 to C + 1
    f += s;
    if (s < 64 && f > kFat32LargeFat) {
      s *= 2;
      f = s;
    }
  }
  if (c < kFat32MinClusters) return false;
  *sizing = {static_cast<uint32_t>(r), static_cast<uint32_t>(s), static_cast<uint32_t>(f), c};
  return true;
}

bool SizeFat16(uint32_t count, uint32_t reserved, FatSizing* sizing) {
  const uint64_t r = reserved ? reserved : kFat16DefaultReserved;
  if (count == 0) return false;
  // Eight sectors per cluster unless that leaves too few clusters for a FAT16; a smaller
  // cluster gives more of them.
  for (uint64_t s = 8; s >= 1; s /= 2) {
    FatSizing z;
    if (!SizeFat16From(count, r, s, &z)) return false;
    if (z.clusters >= kFat16MinClusters) {
      *sizing = z;
      return true;
    }
  }
  return false;
}

bool BuildFat32BootRecord(Fat32BootSector* record, uint32_t start, uint32_t count) {
  FatSizing z;
  if (!record || !SizeFat32(count, record->bpb.rsvdSecCnt, &z)) return false;
  FillBpb(&record->bpb, "OrvuF32 ", z, start);
  record->bpb.rootEntCnt = 0;
  record->bpb.totSec16 = 0;
  record->bpb.fatSz16 = 0;
  record->bpb.totSec32 = count;
  record->fatSz32 = z.fatSectors;
  record->extFlags = 0;  // both FATs mirrored
  record->fsVer = 0;
  record->rootClus = 2;
  record->fsInfo = kFat32FsInfoSector;
  record->bkBootSec = kFat32BackupBootSector;
  memset(record->reserved, 0, sizeof(record->reserved));
  FillTail(&record->tail, "FAT32   ");
  return true;
}

bool BuildFat16BootRecord(Fat16BootSector* record, uint32_t start, uint32_t count) {
  FatSizing z;
  if (!record || !SizeFat16(count, record->bpb.rsvdSecCnt, &z)) return false;
  FillBpb(&record->bpb, "OrvuF16 ", z, start);
  record->bpb.rootEntCnt = kFat16RootEntries;
  SetTotalSectors(&record->bpb, count);
  record->bpb.fatSz16 = static_cast<uint16_t>(z.fatSectors);
  FillTail(&record->tail, "FAT16   ");
  return true;
}

void SetTotalSectors(FatBpb* bpb, uint64_t count) {
  if (count > 0xFFFF) {
    bpb->totSec16 = 0;
    bpb->totSec32 = static_cast<uint32_t>(count);
  } else {
    bpb->totSec16 = static_cast<uint16_t>(count);
    bpb->totSec32 = 0;
  }
}

void SetBootGeometry(FatBpb* bpb, uint32_t sectorsPerTrack, uint32_t heads) {
  if (sectorsPerTrack != 0) bpb->secPerTrk = static_cast<uint16_t>(sectorsPerTrack);
  if (heads != 0) bpb->numHeads = static_cast<uint16_t>(heads);
}

void SetBootVolumeLabel(FatBootTail* tail, const char* label) {
  memcpy(tail->volLab, label ? label : kNoVolumeLabel, sizeof(tail->volLab));
}

void InitFsInfoSector(uint8_t* sector) {
  static const uint8_t kLead[4] = {0x52, 0x52, 0x61, 0x41};
  static const uint8_t kStruct[4] = {0x72, 0x72, 0x41, 0x61};
  static const uint8_t kTrail[4] = {0x00, 0x00, 0x55, 0xAA};
  memset(sector, 0, kFatSectorSize);
  memcpy(sector, kLead, 4);
  memcpy(sector + 484, kStruct, 4);
  memset(sector + 488, 0xFF, 8);  // free-cluster count and next-free hint: not known
  memcpy(sector + 508, kTrail, 4);
}
