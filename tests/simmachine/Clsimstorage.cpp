// Disks, volumes and the proxy driver of the simulated machine: the requests they answer
// and their transfers, following the documented layouts of the storage requests.
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "tests/simmachine/Clsimmachine.h"

// The documented 32-bit layouts that the machine answers with.
static_assert(sizeof(STORAGE_DEVICE_NUMBER) == 12, "STORAGE_DEVICE_NUMBER");
static_assert(sizeof(DISK_GEOMETRY) == 24, "DISK_GEOMETRY");
static_assert(sizeof(PARTITION_INFORMATION) == 32, "PARTITION_INFORMATION");
static_assert(sizeof(VERIFY_INFORMATION) == 16, "VERIFY_INFORMATION");
static_assert(sizeof(STORAGE_PROPERTY_QUERY) == 12, "STORAGE_PROPERTY_QUERY");
static_assert(sizeof(STORAGE_DEVICE_DESCRIPTOR) == 40, "STORAGE_DEVICE_DESCRIPTOR");
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, RemovableMedia) == 10, "RemovableMedia");
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, VendorIdOffset) == 12, "VendorIdOffset");
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) == 28, "BusType");
// The 32 bytes are a 4-byte count, 4 bytes of padding and one 24-byte extent, so the extent array
// starts at byte 8. The size arithmetic of the volume extents request depends on this.
static_assert(sizeof(VOLUME_DISK_EXTENTS) == 32, "VOLUME_DISK_EXTENTS");
static_assert(sizeof(DISK_EXTENT) == 24, "DISK_EXTENT");
static_assert(sizeof(SCSI_ADDRESS) == 8, "SCSI_ADDRESS");

namespace {

// Returns FALSE so that a handler can set the last error and leave in one statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Fixed-size replies are all or nothing: a null or short buffer fails before anything is written,
// and *returned keeps its old value. A larger buffer is accepted and only its first sizeof(T)
// bytes change.
template <class T>
BOOL Answer(const T& value, void* out, DWORD outSize, DWORD* returned) {
  if (!out || outSize < sizeof(T)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(out, &value, sizeof(T));
  *returned = sizeof(T);
  return TRUE;
}

// Offset and count must both be whole 512-byte sectors: 1024 with 1536 passes, 1024 with 100 does
// not. A count of zero passes.
bool Aligned(uint64_t offset, DWORD count) { return offset % 512 == 0 && count % 512 == 0; }

}  // namespace

// ---------------------------------------------------------------------------------
// Any device

BOOL clSimEndpoint::Request(clSimHandle&, DWORD, const void*, DWORD, void*, DWORD, DWORD*) {
  // The end of the line for a request code that no derived endpoint handles; their own Request
  // methods fall back to this one.
  return Fail(ERROR_INVALID_FUNCTION);
}

BOOL clSimEndpoint::Read(uint64_t, void*, DWORD, DWORD*) { return Fail(ERROR_INVALID_FUNCTION); }

BOOL clSimEndpoint::Write(uint64_t, const void*, DWORD, DWORD*) { return Fail(ERROR_INVALID_FUNCTION); }

// With a node, the device tree alone decides and installed is ignored; without one, installed
// decides.
bool clSimEndpoint::IsPresent() const { return node ? node->present : installed; }

// Takes an endpoint without a node out of the machine, since IsPresent() then reads installed. The
// presence of an endpoint with a node does not change.
bool clSimEndpoint::Unload() {
  installed = false;
  return true;
}

// ---------------------------------------------------------------------------------
// Disks

clSimDisk::clSimDisk(clSimMachine& machine, uint64_t sectorCount, const std::wstring& imagePath, bool keepImage)
    : clSimEndpoint(machine), sectorCount(sectorCount), imagePath_(imagePath), keepImage_(keepImage) {
  // Share mode 0 keeps the image from being opened a second time while the disk exists. A kept
  // image must already exist, while any other is created empty, replacing an older file of that
  // name. If the open fails, the invalid handle stays in image_ and later transfers fail.
  image_ = ::CreateFileW(imagePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         keepImage ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that is only extended is sparse on the Linux side; the request helps on Windows.
  DWORD got = 0;
  ::DeviceIoControl(image_, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &got, nullptr);
  LARGE_INTEGER size, current;
  size.QuadPart = static_cast<LONGLONG>(sectorCount * 512);
  // A new image is always extended to the full size, for example 2048 sectors to 1048576 bytes. A
  // kept image only grows when it is too short; a longer one is never cut, so its contents
  // survive.
  if (!keepImage || (::GetFileSizeEx(image_, &current) && current.QuadPart < size.QuadPart)) {
    ::SetFilePointerEx(image_, size, nullptr, FILE_BEGIN);
    ::SetEndOfFile(image_);
  }
}

// The handle must be closed before the delete, because the file was opened without delete sharing
// and DeleteFileW would fail while it is open. A kept image stays on the host.
clSimDisk::~clSimDisk() {
  if (image_ != INVALID_HANDLE_VALUE) ::CloseHandle(image_);
  if (!keepImage_) ::DeleteFileW(imagePath_.c_str());
}

// Decided by the position in the device tree, not by busType; a disk without a node is not a USB
// disk. The proxy driver uses this to choose what it serves.
bool clSimDisk::IsUsb() const { return node && machine_.IsBelow(node, clSimKind::UsbDevice); }

// Subtracting instead of adding offset and count avoids overflow, and the first test must come
// first so that the subtraction cannot wrap. With 100 sectors (51200 bytes), offset 50688 accepts
// 512 bytes but not 1024, and offset 51200 accepts only a count of 0.
bool clSimDisk::InRange(uint64_t offset, DWORD count) const {
  return offset <= sectorCount * 512 && count <= sectorCount * 512 - offset;
}

// Raw access to the image without the media, range or bad-sector checks of Read(). The position
// travels in the OVERLAPPED structure, so the call does not depend on the current file pointer.
// Offset 0x100000200 splits into OffsetHigh 1 and Offset 0x200. A short read counts as a failure.
bool clSimDisk::ReadImage(uint64_t offset, void* buffer, DWORD count) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD done = 0;
  return ::ReadFile(image_, buffer, count, &done, &at) && done == count;
}

// The raw counterpart of ReadImage(). Writing past the end would make the image file grow, so
// callers have to keep the range within the disk themselves.
bool clSimDisk::WriteImage(uint64_t offset, const void* buffer, DWORD count) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD done = 0;
  return ::WriteFile(image_, buffer, count, &done, &at) && done == count;
}

// The order of the checks decides which error a caller sees when several apply: missing media
// hides a bad alignment, which hides a bad range, which hides a bad sector. *done is set only on
// success.
BOOL clSimDisk::Read(uint64_t offset, void* buffer, DWORD count, DWORD* done) {
  if (!mediaPresent) return Fail(ERROR_NOT_READY);
  if (!Aligned(offset, count)) return Fail(ERROR_INVALID_PARAMETER);
  if (!InRange(offset, count)) return Fail(ERROR_SECTOR_NOT_FOUND);
  // Reads, writes and verifies each have their own list of bad sectors, so a sector can fail one
  // operation and still accept another; the error code is shared.
  if (clSimBadSectors::Touches(badSectors.reads, offset, count)) return Fail(badSectors.error);
  // A failure of the host file is reported as a data error of the simulated disk, replacing the
  // host's own error code.
  if (!ReadImage(offset, buffer, count)) return Fail(ERROR_CRC);
  *done = count;
  return TRUE;
}

// Same order of checks as Read(), but against the write list, and a failure of the host file
// becomes a write fault. A refused write leaves the image untouched, since every check comes
// before the transfer.
BOOL clSimDisk::Write(uint64_t offset, const void* buffer, DWORD count, DWORD* done) {
  if (!mediaPresent) return Fail(ERROR_NOT_READY);
  if (!Aligned(offset, count)) return Fail(ERROR_INVALID_PARAMETER);
  if (!InRange(offset, count)) return Fail(ERROR_SECTOR_NOT_FOUND);
  if (clSimBadSectors::Touches(badSectors.writes, offset, count)) return Fail(badSectors.error);
  if (!WriteImage(offset, buffer, count)) return Fail(ERROR_WRITE_FAULT);
  *done = count;
  return TRUE;
}

// Builds the reply in one growing byte vector: the fixed structure first, then the zero-terminated
// strings that its offset fields point to.
std::vector<uint8_t> clSimDisk::Descriptor() const {
  std::vector<uint8_t> d(sizeof(STORAGE_DEVICE_DESCRIPTOR));
  auto append = [&](const std::string& text) -> DWORD {
    // An offset of 0 tells the reader that the device does not supply this string.
    if (text.empty()) return 0;
    const DWORD at = static_cast<DWORD>(d.size());
    d.insert(d.end(), text.begin(), text.end());
    d.push_back(0);
    return at;
  };
  // Offsets count from the start of the structure. With vendor "ACME", product "Disk" and the
  // other two empty, they are 40, 45, 0 and 0, and the total size is 50.
  const DWORD vendorAt = append(vendor), productAt = append(product), revisionAt = append(revision),
              serialAt = append(serial);
  // Taken only after the last append, because a growing vector may move its storage and leave an
  // earlier pointer dangling.
  auto* s = reinterpret_cast<STORAGE_DEVICE_DESCRIPTOR*>(d.data());
  s->Version = sizeof(STORAGE_DEVICE_DESCRIPTOR);
  s->Size = static_cast<DWORD>(d.size());
  s->DeviceType = 0;  // direct-access device
  s->RemovableMedia = removable;
  s->VendorIdOffset = vendorAt;
  s->ProductIdOffset = productAt;
  s->ProductRevisionOffset = revisionAt;
  s->SerialNumberOffset = serialAt;
  s->BusType = static_cast<STORAGE_BUS_TYPE>(busType);
  return d;
}

BOOL clSimDisk::Request(clSimHandle& handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                        DWORD* returned) {
  switch (code) {
    case IOCTL_STORAGE_GET_DEVICE_NUMBER: {
      // Partition 0 stands for the whole disk. The media is not checked, so an empty drive still
      // reports its number.
      STORAGE_DEVICE_NUMBER n = {FILE_DEVICE_DISK, number, 0};
      return Answer(n, out, outSize, returned);
    }
    case IOCTL_DISK_GET_DRIVE_GEOMETRY: {
      if (!mediaPresent) return Fail(ERROR_NOT_READY);
      DISK_GEOMETRY g = {};
      g.Cylinders.QuadPart = cylinders;
      g.MediaType = removable ? RemovableMedia : FixedMedia;
      g.TracksPerCylinder = heads;
      g.SectorsPerTrack = sectorsPerTrack;
      g.BytesPerSector = 512;
      return Answer(g, out, outSize, returned);
    }
    case IOCTL_STORAGE_QUERY_PROPERTY: {
      if (!in || inSize < sizeof(STORAGE_PROPERTY_QUERY)) return Fail(ERROR_INVALID_PARAMETER);
      const auto* q = static_cast<const STORAGE_PROPERTY_QUERY*>(in);
      if (q->PropertyId != StorageDeviceProperty) return Fail(ERROR_NOT_SUPPORTED);
      // This query only asks whether the property is supported, so it succeeds before the output
      // buffer is looked at.
      if (q->QueryType == PropertyExistsQuery) return TRUE;
      if (q->QueryType != PropertyStandardQuery) return Fail(ERROR_INVALID_PARAMETER);
      // A buffer that holds the header gets as much of the descriptor as fits; Size tells the rest.
      if (!out || outSize < sizeof(STORAGE_DESCRIPTOR_HEADER)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      const std::vector<uint8_t> d = Descriptor();
      // With a 50-byte descriptor, an 8-byte buffer gets just the header, whose Size of 50 lets
      // the caller ask again with enough room.
      const DWORD n = std::min<DWORD>(outSize, static_cast<DWORD>(d.size()));
      memcpy(out, d.data(), n);
      *returned = n;
      return TRUE;
    }
    case IOCTL_DISK_GET_PARTITION_INFO: {
      PARTITION_INFORMATION p = {};  // the whole disk: partition 0, no type
      p.PartitionLength.QuadPart = static_cast<LONGLONG>(sectorCount * 512);
      return Answer(p, out, outSize, returned);
    }
    case IOCTL_DISK_VERIFY: {
      if (!in || inSize < sizeof(VERIFY_INFORMATION)) return Fail(ERROR_INVALID_PARAMETER);
      const auto* v = static_cast<const VERIFY_INFORMATION*>(in);
      if (!mediaPresent) return Fail(ERROR_NOT_READY);
      // The signed start is tested before InRange() takes it as unsigned. Unlike Read(), a verify
      // needs no sector alignment.
      if (v->StartingOffset.QuadPart < 0 || !InRange(v->StartingOffset.QuadPart, v->Length)) {
        return Fail(ERROR_SECTOR_NOT_FOUND);
      }
      if (clSimBadSectors::Touches(badSectors.verifies, v->StartingOffset.QuadPart, v->Length)) {
        return Fail(badSectors.error);
      }
      // The image is read only when verifyReadsImage is set; otherwise a verify succeeds on the
      // range and bad-sector checks alone.
      if (verifyReadsImage && !ReadForVerify(v->StartingOffset.QuadPart, v->Length)) return Fail(ERROR_CRC);
      return TRUE;
    }
    case IOCTL_SCSI_GET_ADDRESS: {
      SCSI_ADDRESS a = {sizeof(SCSI_ADDRESS), portNumber, pathId, targetId, lun};
      return Answer(a, out, outSize, returned);
    }
    case IOCTL_DISK_GET_DRIVE_LAYOUT:
      return DriveLayout(out, outSize, returned);
    case IOCTL_DISK_SET_DRIVE_LAYOUT:
      return SetDriveLayout(in, inSize);
    case IOCTL_SCSI_PASS_THROUGH:
    case IOCTL_SCSI_PASS_THROUGH_DIRECT:
      return PassThrough(handle, code == IOCTL_SCSI_PASS_THROUGH_DIRECT, in, inSize, out, outSize, returned);
    // The disk driver passes SMART and IDE pass-through requests to an ATA port, and
    // the miniport requests to a SCSI port; the drive behind must be an ATA drive.
    case SMART_RCV_DRIVE_DATA:
    case SMART_SEND_DRIVE_COMMAND:
      // Leaving the switch here ends in the base class, so a drive on another bus answers as if
      // the code were unknown.
      if (!HasAtaDrive() || (busType != BusTypeAta && busType != BusTypeAtapi)) break;
      return SmartRequest(code, in, inSize, out, outSize, returned);
    case IOCTL_IDE_PASS_THROUGH:
      if (!HasAtaDrive() || (busType != BusTypeAta && busType != BusTypeAtapi)) break;
      return IdePassThrough(in, inSize, out, outSize, returned);
    case IOCTL_SCSI_MINIPORT:
      // Tied to the SCSI bus type, so a disk answers either this request or the SMART and IDE
      // ones, never both.
      if (!HasAtaDrive() || busType != BusTypeScsi) break;
      return Miniport(in, inSize, out, outSize, returned);
    default:
      break;
  }
  return clSimEndpoint::Request(handle, code, in, inSize, out, outSize, returned);
}

// The master boot record and the chain of extended boot records, read from the image
// with the partition-table rules of the MBR format: entries of an extended boot record
// count from the record, its link to the next record from the first extended partition.
BOOL clSimDisk::DriveLayout(void* out, DWORD outSize, DWORD* returned) {
  if (!mediaPresent) return Fail(ERROR_NOT_READY);
  std::vector<PARTITION_INFORMATION> entries;
  DWORD signature = 0;
  uint64_t sector = 0, firstExtended = 0;
  DWORD number = 0;
  // The limit ends the walk when damaged links form a loop.
  for (int records = 0; records < 256; ++records) {
    uint8_t b[512];
    // An unreadable record or one without the 55 AA signature ends the chain, but the entries
    // collected so far are kept. A blank disk therefore succeeds with a partition count of 0.
    if (!ReadImage(sector * 512, b, 512) || b[510] != 0x55 || b[511] != 0xAA) break;
    if (sector == 0) memcpy(&signature, b + 440, 4);
    uint64_t next = 0;
    for (int slot = 0; slot < 4; ++slot) {
      const uint8_t* e = b + 446 + 16 * slot;
      // Copied out with memcpy because the table starts at byte 446, which leaves these 32-bit
      // fields unaligned.
      uint32_t start, count;
      memcpy(&start, e + 8, 4);
      memcpy(&count, e + 12, 4);
      const bool extended = e[4] == 0x05 || e[4] == 0x0F;
      PARTITION_INFORMATION p = {};
      if (count != 0) {
        // In the first record both bases are 0. If it links to an extended partition at 2048, a
        // logical partition there with start 63 lies at 2048 + 63 = 2111, and a link with start
        // 10000 leads to 2048 + 10000 = 12048.
        const uint64_t absolute = (extended ? firstExtended : sector) + start;
        p.StartingOffset.QuadPart = static_cast<LONGLONG>(absolute * 512);
        p.PartitionLength.QuadPart = static_cast<LONGLONG>(uint64_t(count) * 512);
        p.HiddenSectors = start;
        // Only the first extended entry of a record is followed.
        if (extended && next == 0) next = absolute;
      }
      p.PartitionType = e[4];
      p.BootIndicator = e[0] == 0x80;
      p.RecognizedPartition = e[4] != 0 && !extended;
      // Numbers run on across records and skip empty and extended entries: a primary partition
      // gets 1 and the first logical one behind an extended entry gets 2.
      if (p.RecognizedPartition) p.PartitionNumber = ++number;
      // Empty slots are stored too, so each record read adds exactly four entries.
      entries.push_back(p);
    }
    if (next == 0) break;
    // Set once and then kept, since every later link counts from this sector and not from the
    // record that holds it.
    if (firstExtended == 0) firstExtended = next;
    sector = next;
  }
  const DWORD needed = static_cast<DWORD>(offsetof(DRIVE_LAYOUT_INFORMATION, PartitionEntry) +
                                          entries.size() * sizeof(PARTITION_INFORMATION));
  // One record needs 8 + 4 * 32 = 136 bytes. With no entries only 8 are needed, yet the buffer
  // must still hold the whole structure with its one built-in entry.
  if (!out || outSize < needed || outSize < sizeof(DRIVE_LAYOUT_INFORMATION)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  auto* layout = static_cast<DRIVE_LAYOUT_INFORMATION*>(out);
  layout->PartitionCount = static_cast<DWORD>(entries.size());
  layout->Signature = signature;
  if (!entries.empty()) memcpy(layout->PartitionEntry, entries.data(), entries.size() * sizeof(PARTITION_INFORMATION));
  *returned = needed;
  return TRUE;
}

// ---------------------------------------------------------------------------------
// Volumes

bool clSimVolume::IsPresent() const { return node && node->present && disk->IsPresent(); }

// The range is checked against the volume first, so a transfer cannot run into a neighbouring
// partition; the disk then checks media, alignment and bad sectors. In a volume starting at sector
// 2048, offset 512 becomes disk offset 1049088.
BOOL clSimVolume::Read(uint64_t offset, void* buffer, DWORD count, DWORD* done) {
  if (offset > sectorCount * 512 || count > sectorCount * 512 - offset) return Fail(ERROR_SECTOR_NOT_FOUND);
  return disk->Read(startSector * 512 + offset, buffer, count, done);
}

BOOL clSimVolume::Write(uint64_t offset, const void* buffer, DWORD count, DWORD* done) {
  if (offset > sectorCount * 512 || count > sectorCount * 512 - offset) return Fail(ERROR_SECTOR_NOT_FOUND);
  return disk->Write(startSector * 512 + offset, buffer, count, done);
}

BOOL clSimVolume::Request(clSimHandle& handle, DWORD code, const void* in, DWORD inSize, void* out,
                          DWORD outSize, DWORD* returned) {
  switch (code) {
    case IOCTL_STORAGE_GET_DEVICE_NUMBER: {
      STORAGE_DEVICE_NUMBER n = {FILE_DEVICE_DISK, disk->number, partitionNumber};
      return Answer(n, out, outSize, returned);
    }
    case IOCTL_DISK_GET_PARTITION_INFO: {
      PARTITION_INFORMATION p = {};
      p.StartingOffset.QuadPart = static_cast<LONGLONG>(startSector * 512);
      p.PartitionLength.QuadPart = static_cast<LONGLONG>(sectorCount * 512);
      p.HiddenSectors = static_cast<DWORD>(startSector);
      p.PartitionNumber = partitionNumber;
      p.PartitionType = partitionType;
      p.RecognizedPartition = TRUE;
      return Answer(p, out, outSize, returned);
    }
    case IOCTL_DISK_SET_PARTITION_INFO: {
      if (!in || inSize < sizeof(SET_PARTITION_INFORMATION)) return Fail(ERROR_INVALID_PARAMETER);
      partitionType = static_cast<const SET_PARTITION_INFORMATION*>(in)->PartitionType;
      // The entry of the partition in the master boot record changes with it.
      uint8_t mbr[512];
      // A volume that starts at sector 0 has no partition table in front of it; sector 0 is its
      // own first sector and must not be patched.
      if (startSector != 0 && disk->ReadImage(0, mbr, 512)) {
        for (int slot = 0; slot < 4; ++slot) {
          uint32_t lba;
          memcpy(&lba, mbr + 446 + 16 * slot + 8, 4);
          // The entry is found by its start sector, and only its type byte changes.
          if (lba == startSector) mbr[446 + 16 * slot + 4] = partitionType;
        }
        disk->WriteImage(0, mbr, 512);
      }
      return TRUE;
    }
    case FSCTL_LOCK_VOLUME:
    case FSCTL_UNLOCK_VOLUME:
    case FSCTL_DISMOUNT_VOLUME:
      return FileSystemControl(handle, code);
    case IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS: {
      // The volume's own extent comes first, followed by any further ones it is set up to report.
      std::vector<Extent> extents = {{disk->number, startSector * 512, sectorCount * 512}};
      extents.insert(extents.end(), moreExtents.begin(), moreExtents.end());
      // The volume manager refuses a buffer smaller than the structure (STATUS_INVALID_PARAMETER).
      if (!out || outSize < sizeof(VOLUME_DISK_EXTENTS)) return Fail(ERROR_INVALID_PARAMETER);
      auto* v = static_cast<VOLUME_DISK_EXTENTS*>(out);
      memset(out, 0, outSize);
      v->NumberOfDiskExtents = static_cast<DWORD>(extents.size());
      // A 32-byte buffer holds (32 - 8) / 24 = 1 extent; two need 56 bytes.
      const size_t fit = (outSize - offsetof(VOLUME_DISK_EXTENTS, Extents)) / sizeof(DISK_EXTENT);
      for (size_t i = 0; i < extents.size() && i < fit; ++i) {
        v->Extents[i].DiskNumber = extents[i].disk;
        v->Extents[i].StartingOffset.QuadPart = static_cast<LONGLONG>(extents[i].offset);
        v->Extents[i].ExtentLength.QuadPart = static_cast<LONGLONG>(extents[i].length);
      }
      // The count already written is the full number of extents, so the caller can work out the
      // buffer size for a second try.
      if (fit < extents.size()) {
        *returned = sizeof(VOLUME_DISK_EXTENTS);
        return Fail(ERROR_MORE_DATA);
      }
      *returned = static_cast<DWORD>(offsetof(VOLUME_DISK_EXTENTS, Extents) + extents.size() * sizeof(DISK_EXTENT));
      return TRUE;
    }
    case IOCTL_DISK_VERIFY: {
      if (!in || inSize < sizeof(VERIFY_INFORMATION)) return Fail(ERROR_INVALID_PARAMETER);
      // Works on a copy, because the start is moved from volume to disk offsets below and the
      // caller's input is const.
      VERIFY_INFORMATION v = *static_cast<const VERIFY_INFORMATION*>(in);
      if (v.StartingOffset.QuadPart < 0 || static_cast<uint64_t>(v.StartingOffset.QuadPart) > sectorCount * 512 ||
          v.Length > sectorCount * 512 - v.StartingOffset.QuadPart) {
        return Fail(ERROR_SECTOR_NOT_FOUND);
      }
      v.StartingOffset.QuadPart += static_cast<LONGLONG>(startSector * 512);
      return disk->Request(handle, code, &v, sizeof(v), out, outSize, returned);
    }
    default:
      // The volume stack passes the disk's own requests down to the disk.
      return disk->Request(handle, code, in, inSize, out, outSize, returned);
  }
}

// ---------------------------------------------------------------------------------
// The proxy driver

namespace {
const DWORD kProxyAttach = 0x222040;  // device type 0x22, function 0x810, buffered, any access
const wchar_t kDosDevices[] = L"\\DosDevices\\";
}  // namespace

clSimProxyDriver::clSimProxyDriver(clSimMachine& machine) : clSimEndpoint(machine) { names = {"ORVUURPX"}; }

BOOL clSimProxyDriver::Request(clSimHandle& handle, DWORD code, const void* in, DWORD inSize, void* out,
                               DWORD outSize, DWORD* returned) {
  if (code != kProxyAttach) return clSimEndpoint::Request(handle, code, in, inSize, out, outSize, returned);
  // Needs at least one whole UTF-16 unit; an odd byte count cannot be a wide string.
  if (!in || inSize < 2 || inSize % 2 != 0) return Fail(ERROR_INVALID_PARAMETER);
  const auto* text = static_cast<const wchar_t*>(in);
  const size_t units = inSize / 2;
  // The scan is bounded by the input size, since the text may lack a terminator.
  size_t length = 0;
  while (length < units && text[length]) ++length;
  // Recorded before the name is checked, so names that are refused below are listed as well.
  attachNames.push_back(std::wstring(text, length));
  // The name must fill the input exactly, its terminating zero included.
  if (length + 1 != units) return Fail(ERROR_INVALID_PARAMETER);
  const size_t prefix = wcslen(kDosDevices);
  // The prefix has 12 characters and is compared without regard to case; a name that is only the
  // prefix is refused too.
  if (length <= prefix || _wcsnicmp(text, kDosDevices, prefix) != 0) return Fail(ERROR_FILE_NOT_FOUND);
  std::string name;
  for (size_t i = prefix; i < length; ++i) {
    // Endpoint names are narrow strings, so a character outside ASCII is refused rather than cut
    // down to a different one by the cast.
    if (text[i] > 0x7F) return Fail(ERROR_FILE_NOT_FOUND);
    name += static_cast<char>(text[i]);
  }
  // Only USB disks and the volumes on them are served.
  clSimEndpoint* target = machine_.FindEndpointByName(name, true);
  // At most one of the two casts succeeds, and both give null when no endpoint was found, so one
  // test below covers every refusal.
  auto* disk = dynamic_cast<clSimDisk*>(target);
  auto* volume = dynamic_cast<clSimVolume*>(target);
  if (!(disk && disk->IsUsb()) && !(volume && volume->disk->IsUsb())) return Fail(ERROR_FILE_NOT_FOUND);
  // On success the caller's own handle changes its target from the proxy to the disk or volume,
  // and viaProxy marks how it got there. No output is written.
  machine_.Rebind(handle, target);
  handle.viaProxy = true;
  return TRUE;
}
