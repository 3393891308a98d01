// The device requests that only the format program sends: the partition layout of a
// disk (IOCTL_DISK_GET_DRIVE_LAYOUT and IOCTL_DISK_SET_DRIVE_LAYOUT, a
// DRIVE_LAYOUT_INFORMATION header with PARTITION_INFORMATION entries, four per
// partition-table sector), and the lock and dismount of a volume whose sectors are about
// to be rewritten under its file system.
//
// Layout buffers come from MemAllocZero and are freed by the caller with MemFree. A
// layout sent to the disk says exactly how many entries it carries, and the request
// covers exactly those bytes, so the driver never reads past the buffer. Setting a
// layout rewrites the entries whose RewritePartition is set.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstddef>
#include <cstdint>

class clDisk;

// The bytes of a layout with count entries: the 8-byte header and 32 bytes per entry.
size_t DriveLayoutBytes(DWORD count);
// The disk's layout: tries room for 4, 8, ... up to 64 entries while the disk answers
// ERROR_INSUFFICIENT_BUFFER. Null for an invalid handle, any other error, or a layout of
// more than 64 entries.
DRIVE_LAYOUT_INFORMATION* GetDriveLayout(HANDLE handle);
// Sends the layout's header and its PartitionCount entries; false for an invalid handle,
// a null layout, or a refusal.
bool SetDriveLayout(HANDLE handle, const DRIVE_LAYOUT_INFORMATION* layout);
// The same on an NT disk's own handle (opened when needed); null or false for any other
// disk.
DRIVE_LAYOUT_INFORMATION* ReadDriveLayout(clDisk* disk);
bool WriteDriveLayout(clDisk* disk, const DRIVE_LAYOUT_INFORMATION* layout);
// A MemAllocZero copy of the layout with room for at least count entries; the copy says
// count entries when that is more than the layout's own. Null for a null layout or out
// of memory.
DRIVE_LAYOUT_INFORMATION* CopyDriveLayout(const DRIVE_LAYOUT_INFORMATION* layout, DWORD count);

// The index of the first entry of non-zero length whose start and length are those of
// the volume's first extent; -1 when none matches (or for a null argument).
int FindPartitionIndex(const VOLUME_DISK_EXTENTS* extents, const DRIVE_LAYOUT_INFORMATION* layout);

// FSCTL_LOCK_VOLUME and FSCTL_DISMOUNT_VOLUME on a volume handle; false when refused or
// for an invalid handle. The lock lasts until the handle is closed.
bool LockVolume(HANDLE handle);
bool DismountVolume(HANDLE handle);
