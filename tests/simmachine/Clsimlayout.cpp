// Partition layouts and volume locks of the simulated machine, written from the
// documented behaviour of IOCTL_DISK_SET_DRIVE_LAYOUT (a DRIVE_LAYOUT_INFORMATION whose
// PartitionCount is a multiple of four, four entries per partition-table sector, the MBR
// first and then the extended boot records; only the entries whose RewritePartition is
// set are rewritten; an unused entry has type 0), of FSCTL_LOCK_VOLUME (granted only
// while nothing else has the volume open, released when its handle closes),
// FSCTL_DISMOUNT_VOLUME, and of the volume arrival and removal that a changed table
// brings: the mount manager gives a partition back the letter it had at the same
// offset of the same disk, and the broadcasts reach the windows from the message loop,
// after the request has returned.
#include <windows.h>
#include <dbt.h>
#include <winioctl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "tests/simmachine/Clsimmachine.h"

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

const size_t kLayoutHeader = offsetof(DRIVE_LAYOUT_INFORMATION, PartitionEntry);

bool IsExtended(uint8_t type) { return type == 0x05 || type == 0x0F; }

// CHS bytes of a sector for a partition entry; beyond cylinder 1023 the maximum.
void ChsOf(uint64_t lba, DWORD heads, DWORD sectorsPerTrack, uint8_t* out) {
  if (heads == 0 || sectorsPerTrack == 0) heads = 255, sectorsPerTrack = 63;
  uint64_t cylinder = lba / (uint64_t(heads) * sectorsPerTrack);
  uint32_t head = static_cast<uint32_t>(lba / sectorsPerTrack % heads);
  uint32_t sector = static_cast<uint32_t>(lba % sectorsPerTrack) + 1;
  if (cylinder > 1023) cylinder = 1023, head = heads - 1, sector = sectorsPerTrack;
  out[0] = static_cast<uint8_t>(head);
  out[1] = static_cast<uint8_t>((sector & 0x3F) | ((cylinder >> 2) & 0xC0));
  out[2] = static_cast<uint8_t>(cylinder & 0xFF);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Layouts

std::vector<uint64_t> clSimDisk::PartitionTableSectors(uint64_t* firstExtended) {
  std::vector<uint64_t> sectors;
  uint64_t sector = 0, first = 0;
  for (int records = 0; records < 256; ++records) {
    uint8_t b[512];
    if (!ReadImage(sector * 512, b, 512) || b[510] != 0x55 || b[511] != 0xAA) break;
    sectors.push_back(sector);
    uint64_t next = 0;
    for (int slot = 0; slot < 4 && next == 0; ++slot) {
      const uint8_t* e = b + 446 + 16 * slot;
      uint32_t start, count;
      memcpy(&start, e + 8, 4);
      memcpy(&count, e + 12, 4);
      if (count != 0 && IsExtended(e[4])) next = first + start;
    }
    if (next == 0) break;
    if (first == 0) first = next;
    sector = next;
  }
  if (sectors.empty()) sectors.push_back(0);  // a disk without a table gets its MBR
  if (firstExtended) *firstExtended = first;
  return sectors;
}

BOOL clSimDisk::SetDriveLayout(const void* in, DWORD inSize) {
  if (!mediaPresent) return Fail(ERROR_NOT_READY);
  if (!in || inSize < sizeof(DRIVE_LAYOUT_INFORMATION)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  const auto* layout = static_cast<const DRIVE_LAYOUT_INFORMATION*>(in);
  const DWORD count = layout->PartitionCount;
  if (count == 0 || count % 4 != 0) return Fail(ERROR_INVALID_PARAMETER);
  // The driver reads PartitionCount entries: the input must hold them all.
  if (inSize < kLayoutHeader + uint64_t(count) * sizeof(PARTITION_INFORMATION)) return Fail(ERROR_BAD_LENGTH);
  uint64_t firstExtended = 0;
  const std::vector<uint64_t> sectors = PartitionTableSectors(&firstExtended);
  if (count / 4 > sectors.size()) return Fail(ERROR_INVALID_PARAMETER);  // no record for those entries
  if (failLayoutWrites > 0) {
    --failLayoutWrites;
    return Fail(ERROR_IO_DEVICE);
  }
  for (DWORD group = 0; group < count / 4; ++group) {
    const uint64_t sector = sectors[group];
    uint8_t b[512] = {};
    ReadImage(sector * 512, b, 512);
    bool changed = false;
    for (int slot = 0; slot < 4; ++slot) {
      const PARTITION_INFORMATION& p = layout->PartitionEntry[group * 4 + slot];
      if (!p.RewritePartition) continue;
      changed = true;
      uint8_t* e = b + 446 + 16 * slot;
      memset(e, 0, 16);
      if (p.PartitionType == 0 || p.PartitionLength.QuadPart == 0) continue;  // an unused entry
      const uint64_t first = static_cast<uint64_t>(p.StartingOffset.QuadPart) / 512;
      const uint64_t length = static_cast<uint64_t>(p.PartitionLength.QuadPart) / 512;
      // An EBR's link counts from the first extended partition, its own entry from itself.
      const uint64_t base = group == 0 ? 0 : IsExtended(p.PartitionType) ? firstExtended : sector;
      const uint32_t relative = static_cast<uint32_t>(first - base), size = static_cast<uint32_t>(length);
      e[0] = p.BootIndicator ? 0x80 : 0x00;
      ChsOf(first, heads, sectorsPerTrack, e + 1);
      e[4] = p.PartitionType;
      ChsOf(first + length - 1, heads, sectorsPerTrack, e + 5);
      memcpy(e + 8, &relative, 4);
      memcpy(e + 12, &size, 4);
    }
    if (group == 0) {
      memcpy(b + 440, &layout->Signature, 4);
      changed = true;
    }
    if (!changed) continue;
    b[510] = 0x55;
    b[511] = 0xAA;
    if (!WriteImage(sector * 512, b, 512)) return Fail(ERROR_WRITE_FAULT);
  }
  layoutWrites.emplace_back(static_cast<const uint8_t*>(in),
                            static_cast<const uint8_t*>(in) + kLayoutHeader + count * sizeof(PARTITION_INFORMATION));
  machine_.PartitionsChanged(this);
  return TRUE;
}

// ---------------------------------------------------------------------------------
// Volume locks

DWORD clSimVolume::OpenRefusal() const { return lockedBy ? ERROR_ACCESS_DENIED : 0; }

void clSimVolume::Closing(clSimHandle& handle) {
  if (lockedBy == &handle) lockedBy = nullptr;
}

BOOL clSimVolume::FileSystemControl(clSimHandle& handle, DWORD code) {
  switch (code) {
    case FSCTL_LOCK_VOLUME:
      // Any other open handle means the volume is in use.
      if (lockedBy || openHandles > 1) return Fail(ERROR_ACCESS_DENIED);
      lockedBy = &handle;
      ++locks;
      return TRUE;
    case FSCTL_UNLOCK_VOLUME:
      if (lockedBy != &handle) return Fail(ERROR_NOT_LOCKED);
      lockedBy = nullptr;
      return TRUE;
    case FSCTL_DISMOUNT_VOLUME:
      mounted = false;
      ++dismounts;
      return TRUE;
    default:
      return Fail(ERROR_INVALID_FUNCTION);
  }
}

// ---------------------------------------------------------------------------------
// Volumes that come and go with a changed table

char clSimMachine::FreeLetter() const {
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    if (!DescribeLetter(letter, nullptr)) return letter;
  }
  return 0;
}

void clSimMachine::PartitionsChanged(clSimDisk* disk) {
  struct Partition {
    uint64_t start, count;
    BYTE type;
    DWORD number;
  };
  // The partitions as the table now gives them (the layout request's own reading).
  std::vector<Partition> partitions;
  {
    std::vector<uint8_t> buffer(kLayoutHeader + 256 * 4 * sizeof(PARTITION_INFORMATION));
    DWORD returned = 0;
    clSimHandle none;
    if (disk->Request(none, IOCTL_DISK_GET_DRIVE_LAYOUT, nullptr, 0, buffer.data(), static_cast<DWORD>(buffer.size()),
                      &returned)) {
      const auto* layout = reinterpret_cast<const DRIVE_LAYOUT_INFORMATION*>(buffer.data());
      for (DWORD i = 0; i < layout->PartitionCount; ++i) {
        const PARTITION_INFORMATION& p = layout->PartitionEntry[i];
        if (!p.RecognizedPartition || p.PartitionLength.QuadPart == 0) continue;
        partitions.push_back({static_cast<uint64_t>(p.StartingOffset.QuadPart) / 512,
                              static_cast<uint64_t>(p.PartitionLength.QuadPart) / 512, p.PartitionType,
                              p.PartitionNumber});
      }
    }
  }
  std::vector<clSimVolume*> own;
  for (clSimVolume* v : Volumes()) {
    if (v->disk == disk && v->partitionNumber != 0) own.push_back(v);
  }
  auto find = [&](uint64_t start, uint64_t count) -> const Partition* {
    for (const Partition& p : partitions) {
      if (p.start == start && p.count == count) return &p;
    }
    return nullptr;
  };
  std::vector<clSimNode*> gone, came;
  DWORD goneMask = 0, cameMask = 0;
  const bool diskPresent = disk->IsPresent();
  for (clSimVolume* v : own) {
    const Partition* p = find(v->startSector, v->sectorCount);
    if (p) {
      v->partitionType = p->type;
      v->partitionNumber = p->number;
    }
    if (!p && v->node->present) {
      v->node->present = false;
      gone.push_back(v->node);
      if (v->letter) goneMask |= 1u << (v->letter - 'A');
    }
  }
  for (const Partition& p : partitions) {
    clSimVolume* volume = nullptr;
    for (clSimVolume* v : own) {
      if (v->startSector == p.start && v->sectorCount == p.count) volume = v;
    }
    if (volume && volume->node->present) continue;
    if (!volume) {
      // The mount manager keeps a letter per disk and offset: a partition at the offset
      // of an earlier one gets its letter back when it is free.
      char letter = 0;
      for (clSimVolume* v : own) {
        if (v->startSector == p.start && v->letter && !DescribeLetter(v->letter, nullptr)) letter = v->letter;
      }
      if (!letter) letter = FreeLetter();
      volume = AddVolume(disk, p.start, p.count, p.type, letter, false);
      own.push_back(volume);
      volume->node->present = false;
    }
    volume->partitionType = p.type;
    volume->partitionNumber = p.number;
    if (!diskPresent) continue;
    if (volume->letter && DescribeLetter(volume->letter, nullptr)) volume->letter = FreeLetter();
    volume->node->present = true;
    volume->mounted = true;
    came.push_back(volume->node);
    if (volume->letter) cameMask |= 1u << (volume->letter - 'A');
  }
  if (gone.empty() && came.empty()) return;
  // Windows tells the windows later, from the user-mode plug and play service.
  Defer([this, gone, came, goneMask, cameMask] {
    if (!gone.empty()) {
      if (goneMask) SendVolumeBroadcast(goneMask, DBT_DEVICEREMOVECOMPLETE);
      SendInterfaceBroadcasts(gone, DBT_DEVICEREMOVECOMPLETE);
    }
    if (!came.empty()) {
      SendInterfaceBroadcasts(came, DBT_DEVICEARRIVAL);
      if (cameMask) SendVolumeBroadcast(cameMask, DBT_DEVICEARRIVAL);
    }
    SendNodesChanged();
  });
}

void clSimMachine::Defer(std::function<void()> action) {
  deferred_.push_back(std::move(action));
  if (!deferredTimer_) deferredTimer_ = SetTimer(nullptr, 0, 1, &clSimMachine::DeferredTimer);
}

void CALLBACK clSimMachine::DeferredTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (current_) current_->DeliverDeferred();
}

void clSimMachine::DeliverDeferred() {
  if (deferredTimer_) {
    KillTimer(nullptr, deferredTimer_);
    deferredTimer_ = 0;
  }
  std::vector<std::function<void()>> actions;
  actions.swap(deferred_);
  for (auto& action : actions) action();
}
