/*
 * Reads, copies and writes a disk's partition layout as one variable-length buffer, and sends the
 * lock and dismount requests for a volume. Buffer and request sizes come from DriveLayoutBytes, so
 * the entry count and the byte count stay in agreement. The clDisk functions only fetch the handle
 * of a clNtDisk and pass it to the handle functions.
 */
#include "format/Drivelayoutfun.h"

#include <cstring>

#include "common/Memutil.h"
#include "device/Cldeviceapi.h"
#include "device/Clntdisk.h"

static_assert(sizeof(PARTITION_INFORMATION) == 32, "a layout entry is 32 bytes");
static_assert(offsetof(DRIVE_LAYOUT_INFORMATION, PartitionEntry) == 8, "the layout header is 8 bytes");

namespace {

const DWORD kFirstLayoutEntries = 4;
const DWORD kMostLayoutEntries = 64;

// Win32 calls report failure with either value, so both are refused.
bool Valid(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE; }

bool SendControl(HANDLE handle, DWORD code) {
  if (!Valid(handle)) return false;
  // DeviceIoControl needs this address when no OVERLAPPED is given, even though no data comes
  // back.
  DWORD returned = 0;
  return DeviceApi.DeviceIoControl(handle, code, nullptr, 0, nullptr, 0, &returned, nullptr) != FALSE;
}

}  // namespace

// Four entries take 8 + 4 * 32 = 136 bytes. The header is measured by offset because sizeof the
// structure already includes one entry.
size_t DriveLayoutBytes(DWORD count) {
  return offsetof(DRIVE_LAYOUT_INFORMATION, PartitionEntry) + static_cast<size_t>(count) * sizeof(PARTITION_INFORMATION);
}

DRIVE_LAYOUT_INFORMATION* GetDriveLayout(HANDLE handle) {
  if (!Valid(handle)) return nullptr;
  // The first try has room for 5 entries (168 bytes), the last for 65 (2088 bytes).
  for (DWORD n = kFirstLayoutEntries; n <= kMostLayoutEntries; n += 4) {
    // Room for one entry more than the count, as the structure itself holds one.
    const DWORD size = static_cast<DWORD>(DriveLayoutBytes(n + 1));
    auto* layout = static_cast<DRIVE_LAYOUT_INFORMATION*>(MemAllocZero(size));
    if (!layout) return nullptr;
    layout->PartitionCount = n;
    DWORD returned = 0;
    if (DeviceApi.DeviceIoControl(handle, IOCTL_DISK_GET_DRIVE_LAYOUT, nullptr, 0, layout, size, &returned,
                                  nullptr)) {
      // A count beyond the buffer would send later readers past its end.
      if (layout->PartitionCount <= n + 1) return layout;
      MemFree(layout);
      return nullptr;
    }
    // Fetched before MemFree, which could overwrite the thread's last error.
    const DWORD error = GetLastError();
    MemFree(layout);
    if (error != ERROR_INSUFFICIENT_BUFFER) return nullptr;
  }
  return nullptr;
}

bool SetDriveLayout(HANDLE handle, const DRIVE_LAYOUT_INFORMATION* layout) {
  if (!Valid(handle) || !layout) return false;
  DWORD returned = 0;
  return DeviceApi.DeviceIoControl(handle, IOCTL_DISK_SET_DRIVE_LAYOUT, const_cast<DRIVE_LAYOUT_INFORMATION*>(layout),
                                   static_cast<DWORD>(DriveLayoutBytes(layout->PartitionCount)), nullptr, 0,
                                   &returned, nullptr) != FALSE;
}

DRIVE_LAYOUT_INFORMATION* ReadDriveLayout(clDisk* disk) {
  auto* nt = dynamic_cast<clNtDisk*>(disk);
  return nt ? GetDriveLayout(nt->GetHandle()) : nullptr;
}

bool WriteDriveLayout(clDisk* disk, const DRIVE_LAYOUT_INFORMATION* layout) {
  auto* nt = dynamic_cast<clNtDisk*>(disk);
  return nt && SetDriveLayout(nt->GetHandle(), layout);
}

DRIVE_LAYOUT_INFORMATION* CopyDriveLayout(const DRIVE_LAYOUT_INFORMATION* layout, DWORD count) {
  if (!layout) return nullptr;
  const DWORD own = layout->PartitionCount;
  // Never shrinks: 4 entries with a count of 8 give 8, with a count of 2 they stay 4. Entries
  // beyond the original ones are zero from the allocation.
  const DWORD entries = own > count ? own : count;
  auto* copy = static_cast<DRIVE_LAYOUT_INFORMATION*>(MemAllocZero(DriveLayoutBytes(entries)));
  if (!copy) return nullptr;
  memcpy(copy, layout, DriveLayoutBytes(own));
  copy->PartitionCount = entries;
  return copy;
}

int FindPartitionIndex(const VOLUME_DISK_EXTENTS* extents, const DRIVE_LAYOUT_INFORMATION* layout) {
  if (!extents || !layout || extents->NumberOfDiskExtents == 0) return -1;
  // Only the first extent is compared, so a volume spread over several is found by its first
  // piece. Start and length must both match exactly, and empty table slots are passed over.
  const DISK_EXTENT& first = extents->Extents[0];
  for (DWORD i = 0; i < layout->PartitionCount; ++i) {
    const PARTITION_INFORMATION& p = layout->PartitionEntry[i];
    if (p.PartitionLength.QuadPart != 0 && p.StartingOffset.QuadPart == first.StartingOffset.QuadPart &&
        p.PartitionLength.QuadPart == first.ExtentLength.QuadPart) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool LockVolume(HANDLE handle) { return SendControl(handle, FSCTL_LOCK_VOLUME); }

bool DismountVolume(HANDLE handle) { return SendControl(handle, FSCTL_DISMOUNT_VOLUME); }
