/*
 * Runs a disk's requests over one cached handle. The methods here, and the SCSI and ATA channels
 * through GetHandle, open it when it is closed, so a step works whether or not the step before it
 * closed the handle. Initialize and RefreshCapacity chain the private read steps and close the
 * handle at the end. Sector transfers and verifies pass through the shared retry helpers, which
 * get the disk itself, and leave closing to the caller.
 */
#include "device/Clntdisk.h"

#include <winioctl.h>

#include <cstring>
#include <new>

#include "common/Memutil.h"
#include "device/Cldeviceapi.h"
#include "device/Clntdiskscsi.h"
#include "device/Clntideata.h"
#include "device/Clntscsiata.h"
#include "device/Devicefun.h"
#include "device/Scsifun.h"
#include "device/Storagefun.h"

namespace {

const uint32_t kSectorSize = 512;
// READ CAPACITY(10) answers this last address for a disk too large for it.
const uint32_t kLastLbaTooLarge = 0xFFFFFFFFu;

}  // namespace

bool VerifyDiskRange(HANDLE handle, uint64_t first, uint32_t count) {
  if (handle == INVALID_HANDLE_VALUE || count > kMaxTransferSectors) return false;
  VERIFY_INFORMATION verify;
  static_assert(sizeof(verify) == 16, "VERIFY_INFORMATION is 16 bytes");
  memset(&verify, 0, sizeof(verify));
  // The request counts in bytes: sector 2048 becomes offset 1048576, and a count of 8 becomes
  // length 4096.
  verify.StartingOffset.QuadPart = static_cast<LONGLONG>(first * kSectorSize);
  verify.Length = count * kSectorSize;
  DWORD returned = 0;
  return DeviceApi.DeviceIoControl(handle, IOCTL_DISK_VERIFY, &verify, sizeof(verify), nullptr, 0, &returned,
                                   nullptr) != FALSE;
}

clNtDisk::~clNtDisk() {
  CloseHandles();
  MemFree(descriptor_);
}

bool clNtDisk::OpenHandle() {
  if (handle_ != INVALID_HANDLE_VALUE) return true;
  // Without a device path there is nothing to open, and handle_ stays invalid.
  if (!GetDevicePath()) return false;
  handle_ = OpenStorageDevice(GetDevicePath());
  return handle_ != INVALID_HANDLE_VALUE;
}

HANDLE clNtDisk::GetHandle() {
  OpenHandle();
  return handle_;
}

void clNtDisk::CloseHandles() {
  CloseDevice(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

void clNtDisk::CheckPresence() {
  if (!IsDevicePresent(GetDevicePath())) SetRemoved(1);
}

// An open handle is closed first, so the number is asked on a fresh one. When the request fails,
// the old number stays.
void clNtDisk::UpdateNumber() {
  CloseHandles();
  OpenHandle();
  STORAGE_DEVICE_NUMBER number;
  if (GetStorageDeviceNumber(handle_, &number)) SetNumber(static_cast<int32_t>(number.DeviceNumber));
  CloseHandles();
}

// The order matters. The SCSI channel must be set before ReadCapacity, which sends its command
// through it, and ReadDescriptor must run before IdentifyAta, because it creates the ATA channel
// to suit the bus kind. UpdateNumber closes the handle halfway through; the later steps open it
// again. If the channel cannot be allocated, the remaining steps still run.
void clNtDisk::Initialize() {
  OpenHandle();
  auto* scsi = new (std::nothrow) clNtDiskScsi();
  if (scsi) {
    scsi->SetOwner(this);
    scsi->ReadAddress();
  }
  SetScsi(scsi);
  UpdateNumber();
  ReadCapacity();
  ReadDescriptor();
  IdentifyAta();
  ReadGeometry();
  CloseHandles();
}

void clNtDisk::RefreshCapacity() {
  if (!IsRemovable()) return;
  OpenHandle();
  ReadCapacity();
  ReadGeometry();
  CloseHandles();
}

void clNtDisk::ReadCapacity() {
  // Cleared first, so that a failed read leaves the size unknown (0) instead of the size of an
  // earlier medium.
  SetSectorCount(0);
  uint32_t lastLba, blockLength;
  // The suite moves 512-byte sectors: a disk with other blocks, or one whose size READ
  // CAPACITY(10) cannot express, keeps the size unknown rather than a wrong one.
  if (ScsiReadCapacity(GetScsi(), &lastLba, &blockLength) && blockLength == kSectorSize &&
      lastLba != kLastLbaTooLarge) {
    // The command answers the last address, not a count: 976773167 means 976773168 sectors.
    SetSectorCount(static_cast<uint64_t>(lastLba) + 1);
  }
  if (SectorCount() != 0) {
    // A first read of the last sector; its result does not count.
    uint8_t sector[kSectorSize];
    ReadDiskSectors(SectorCount() - 1, sector, 1);
  }
}

void clNtDisk::ReadDescriptor() {
  OpenHandle();
  void* descriptor = QueryStorageDeviceDescriptor(handle_);
  // A failed query keeps the earlier descriptor, bus kind and ATA channel together.
  if (!descriptor) return;
  SetRemovable(StorageRemovableMedia(descriptor) != 0);
  SetBusKind(StorageBusKind(descriptor));
  // The old channel goes even when no new one follows: for a bus kind other than SCSI or ATA, such
  // as USB, this method creates none.
  DeleteAta();
  if (BusKind() == kBusScsi) SetAta(new (std::nothrow) clNtScsiAta());
  if (BusKind() == kBusAta) SetAta(new (std::nothrow) clNtIdeAta());
  // The old block is freed only now that its replacement is in hand; the text getters read from
  // descriptor_.
  MemFree(descriptor_);
  descriptor_ = descriptor;
}

void clNtDisk::ReadGeometry() {
  OpenHandle();
  DISK_GEOMETRY geometry;
  static_assert(sizeof(geometry) == 24, "DISK_GEOMETRY is 24 bytes");
  memset(&geometry, 0, sizeof(geometry));
  DWORD returned = 0;
  if (handle_ == INVALID_HANDLE_VALUE ||
      !DeviceApi.DeviceIoControl(handle_, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof(geometry),
                                 &returned, nullptr)) {
    return;
  }
  SetGeometry(static_cast<uint32_t>(geometry.Cylinders.QuadPart), geometry.TracksPerCylinder,
              geometry.SectorsPerTrack, static_cast<uint16_t>(geometry.BytesPerSector));
}

const char* clNtDisk::GetVendor() { return StorageVendorId(descriptor_); }

const char* clNtDisk::GetProduct() { return StorageProductId(descriptor_); }

const char* clNtDisk::GetRevision() { return StorageProductRevision(descriptor_); }

const char* clNtDisk::GetVendorProduct() { return StorageDisplayName(descriptor_); }

bool clNtDisk::ReadDiskSectors(uint64_t first, void* buffer, uint32_t count) {
  return ReadSectorsWithRetry(*this, first, buffer, count);
}

bool clNtDisk::WriteDiskSectors(uint64_t first, const void* buffer, uint32_t count) {
  return WriteSectorsWithRetry(*this, first, buffer, count);
}

// The piece is at most kMaxTransferSectors, the largest count VerifyDiskRange accepts. The first
// piece that fails its retry ends the run, and later sectors are not checked. Because the test
// comes last, a count of 0 still sends one request, of length 0.
bool clNtDisk::VerifySectors(uint64_t first, uint32_t count) {
  do {
    const uint32_t piece = count < kMaxTransferSectors ? count : kMaxTransferSectors;
    if (!TransferWithRetry(*this, [&](HANDLE h) { return VerifyDiskRange(h, first, piece); })) return false;
    first += piece;
    count -= piece;
  } while (count != 0);
  return true;
}
