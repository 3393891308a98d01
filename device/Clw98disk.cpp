/*
 * Drives one disk through requests to the disk driver, starting from the address of the disk's
 * record. ParseRecord has to run first: it supplies the disk number that ReadGeometry and the
 * other-bus requests need, and the bus kind that selects the request form. Reads and writes are
 * split into requests, each with a packed header from PutHeader. LinkToUsbDevice later ties the
 * disk to its USB device, by device node if the record named one, otherwise by searching the
 * device tree for a prefix built from the record's texts.
 */
#include "device/Clw98disk.h"

#include <cctype>
#include <cstring>
#include <new>

#include "common/Memutil.h"
#include "common/Winverutil.h"
#include "device/Cfgmgrfun.h"
#include "device/Clusbdevice.h"
#include "device/Clw98scsi.h"
#include "device/Diskvxdfun.h"

namespace {

const uint32_t kSectorSize = 512;
// A write goes out in chunks of at most this many sectors.
const uint32_t kWriteChunkSectors = 64;
// The device-id prefix is built in a buffer of this size.
const size_t kPrefixSize = 1024;
// How far the walk up to the top of the device tree goes at most.
const int kMaxTreeDepth = 64;

// The driver answers only on Windows 95, 98 and ME.
bool IsDriverWindows() {
  const int version = GetWindowsVersion();
  return version == kWindows95 || version == kWindows98 || version == kWindowsMe;
}

// Port drivers whose disks ASPI cannot reach; compared with letter case, over their
// own length, at the start of the record's port name.
bool HasNoAspiPort(const uint8_t* name) { return memcmp(name, "ITEPDR", 6) == 0 || memcmp(name, "genestor", 8) == 0; }

// Appends the text, cut before its trailing blanks and its other blanks turned into '_'.
bool AppendIdText(char* prefix, size_t size, size_t* length, const char* text) {
  const size_t n = TrimmedLength(text);
  // Reaching the buffer size counts as too long, because one byte must stay free for the
  // terminator.
  if (*length + n >= size) return false;
  CopyBlanksToUnderscores(prefix + *length, text, n);
  *length += n;
  prefix[*length] = 0;
  return true;
}

bool AppendLiteral(char* prefix, size_t size, size_t* length, const char* text) {
  const size_t n = strlen(text);
  if (*length + n >= size) return false;
  // The terminator is copied along, so the prefix is a complete string after every step.
  memcpy(prefix + *length, text, n + 1);
  *length += n;
  return true;
}

bool NodeHasPrefix(DEVINST node, const char* prefix) {
  // The id text belongs to this function and is freed once compared.
  char* id = GetDeviceIdA(node);
  const bool match = DeviceIdHasPrefix(id, prefix);
  MemFree(id);
  return match;
}

// The number of device nodes below the node whose id carries the prefix, counting stops
// at 2.
int CountPrefixNodes(DEVINST node, const char* prefix) {
  int count = 0;
  // The caller only asks whether the count is exactly 1, so the walk can end as soon as a second
  // match is known. The start node itself is not counted.
  for (DEVINST child = GetChildDevNode(node); child && count < 2; child = GetSiblingDevNode(child)) {
    if (NodeHasPrefix(child, prefix)) ++count;
    count += CountPrefixNodes(child, prefix);
  }
  return count;
}

// The one child of the USB device whose id carries the prefix, when no other node of
// the device tree carries it; 0 otherwise.
DEVINST FindOnlyPrefixChild(DEVINST usbNode, const char* prefix) {
  DEVINST found = 0;
  for (DEVINST child = GetChildDevNode(usbNode); child; child = GetSiblingDevNode(child)) {
    if (!NodeHasPrefix(child, prefix)) continue;
    // Two matching children already make the choice ambiguous, so the search of the whole tree is
    // spared.
    if (found) return 0;
    found = child;
  }
  if (!found) return 0;
  // Climbs to the top of the tree, so that the count below also covers branches outside this USB
  // device. The depth limit ends the climb even if the parent links never reach a node without a
  // parent.
  DEVINST top = usbNode;
  for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
    const DEVINST parent = GetParentDevNode(top);
    if (!parent) break;
    top = parent;
  }
  // The child found is itself part of this count, so 1 means that it is the sole match.
  return CountPrefixNodes(top, prefix) == 1 ? found : 0;
}

}  // namespace

bool MakeDiskIdPrefix(const char* vendor, const char* product, const char* revision, char* prefix, size_t size) {
  if (!vendor || !product || !revision || !prefix || size == 0) return false;
  size_t length = 0;
  prefix[0] = 0;
  // The parts are chained, so the first one that does not fit ends the build, leaving the parts
  // before it in the buffer. Vendor "AB C    " and product "Disk 1" begin the prefix as
  // "DISK&VEN_AB_C&PROD_Disk_1".
  return AppendLiteral(prefix, size, &length, "DISK&VEN_") && AppendIdText(prefix, size, &length, vendor) &&
         AppendLiteral(prefix, size, &length, "&PROD_") && AppendIdText(prefix, size, &length, product) &&
         AppendLiteral(prefix, size, &length, "&REV_") && AppendIdText(prefix, size, &length, revision);
}

bool DeviceIdHasPrefix(const char* deviceId, const char* prefix) {
  if (!deviceId || !prefix) return false;
  const char* slash = strchr(deviceId, '\\');
  if (!slash) return false;
  // The comparison starts right behind the first backslash and covers the prefix length alone, so
  // whatever follows the prefix in the id does not matter.
  const char* rest = slash + 1;
  const size_t n = strlen(prefix);
  return strlen(rest) >= n && _strnicmp(rest, prefix, n) == 0;
}

const char* clW98Disk::RecordText(uint32_t offset, uint32_t size) {
  if (!recordAddress_) return nullptr;
  // One byte more than the field is requested, since the record's fields carry no terminator of
  // their own. The next use of the scratch buffer overwrites the result.
  auto* text = static_cast<char*>(GetScratchBuffer(size + 1));
  if (!text || !ReadVxdMemory(recordAddress_, offset, text, size)) return nullptr;
  text[size] = 0;
  return text;
}

const char* clW98Disk::GetVendor() { return RecordText(kRecordVendor, 8); }

const char* clW98Disk::GetProduct() { return RecordText(kRecordProduct, 16); }

const char* clW98Disk::GetRevision() { return RecordText(kRecordRevision, 4); }

const char* clW98Disk::GetVendorProduct() { return RecordText(kRecordVendor, 24); }

bool clW98Disk::ParseRecord() {
  uint8_t r[kRecordSize];
  if (!recordAddress_ || !ReadVxdMemory(recordAddress_, 0, r, sizeof(r))) return false;
  uint32_t devNode;
  uint16_t bytesPerSector;
  // The fields are copied bytewise, so their offsets in the record need no alignment.
  memcpy(&devNode, r + kRecordDevNode, 4);
  memcpy(&bytesPerSector, r + kRecordBytesPerSector, 2);
  SetNumber(r[kRecordIndex]);
  SetDevNode(devNode);
  // Only the sector size comes from the record; the other three values are passed back unchanged
  // until ReadGeometry fills them.
  SetGeometry(Cylinders(), TracksPerCylinder(), SectorsPerTrack(), bytesPerSector);
  SetRemovable((r[kRecordFlags] & kRecordRemovableFlag) != 0);
  if (r[kRecordBus] == kRecordBusIde) {
    SetBusKind(kBusAta);
  } else if (r[kRecordBus] == kRecordBusScsi) {
    SetBusKind(kBusScsi);
    // An earlier SCSI channel goes first, so parsing again does not keep one with an old address,
    // and a disk behind a port driver without ASPI ends up with none.
    DeleteScsi();
    if (!HasNoAspiPort(r + kRecordPortName)) {
      auto* scsi = new (std::nothrow) clW98Scsi();
      if (scsi) {
        scsi->SetOwner(this);
        scsi->SetAddress(0, r[kRecordAdapter], r[kRecordTarget], r[kRecordLun]);
      }
      SetScsi(scsi);
    }
  }
  return true;
}

bool clW98Disk::ReadGeometry() {
  if (Number() == -1) return false;
  VxdGeometry g;
  if (!ReadVxdGeometry(static_cast<uint8_t>(Number()), &g)) return false;
  // Just the low 16 bits of the high half are used, which makes a 48-bit sector count.
  SetSectorCount(Uint64FromHalves(g.sectorsHigh & 0xFFFF, g.sectorsLow));
  // The geometry is stored twice because ComputeCylinders takes no arguments: the sector count,
  // heads and sectors per track must be in place before it is called. The cylinders stand at 0 in
  // between.
  SetGeometry(0, g.heads, g.sectorsPerTrack, BytesPerSector());
  SetGeometry(ComputeCylinders(), g.heads, g.sectorsPerTrack, BytesPerSector());
  return true;
}

bool clW98Disk::UsesIdeForm() const { return BusKind() == kBusAta; }

// The header is packed without gaps. In the IDE form the first sector lies at offset 4 and the
// count at 12, 14 bytes in all; in the other form they lie at 1 and 9, 11 bytes in all. The return
// value is that size.
uint32_t clW98Disk::PutHeader(uint8_t* at, uint64_t first, uint16_t count) const {
  uint32_t n = 0;
  if (UsesIdeForm()) {
    memcpy(at, &recordAddress_, 4);
    n = 4;
  } else {
    at[0] = static_cast<uint8_t>(Number());
    n = 1;
  }
  memcpy(at + n, &first, 8);
  memcpy(at + n + 8, &count, 2);
  return n + 10;
}

bool clW98Disk::ReadDiskSectors(uint64_t first, void* buffer, uint32_t count) {
  if (!IsDriverWindows() || !recordAddress_) return false;
  const DWORD code = UsesIdeForm() ? kVxdReadIde : kVxdReadOtherBus;
  auto* at = static_cast<uint8_t*>(buffer);
  do {
    // A read of 70,000 sectors becomes requests of 65,535 and 4,465. The loop tests its count at
    // the end, so a count of 0 still sends one request.
    const uint32_t piece = count < kVxdMaxRequestSectors ? count : kVxdMaxRequestSectors;
    uint8_t header[kVxdIdeHeaderSize];
    const uint32_t size = PutHeader(header, first, static_cast<uint16_t>(piece));
    if (!VxdRequest(code, header, size, at, piece * kSectorSize, piece * kSectorSize)) return false;
    first += piece;
    at += static_cast<size_t>(piece) * kSectorSize;
    count -= piece;
  } while (count != 0);
  return true;
}

bool clW98Disk::WriteDiskSectors(uint64_t first, const void* buffer, uint32_t count) {
  if (!IsDriverWindows() || !recordAddress_ || OpenDiskVxd() == INVALID_HANDLE_VALUE) return false;
  if (count == 0) return true;
  const uint32_t headerSize = UsesIdeForm() ? kVxdIdeHeaderSize : kVxdOtherBusHeaderSize;
  // When memory is short the chunk shrinks by one sector at a time until header and data fit into
  // one block. The write fails before anything is sent if not even a single sector fits.
  uint32_t chunk = count < kWriteChunkSectors ? count : kWriteChunkSectors;
  uint8_t* block = nullptr;
  while (chunk > 0 && !(block = static_cast<uint8_t*>(MemAllocZero(chunk * kSectorSize + headerSize)))) --chunk;
  if (!block) return false;
  const DWORD code = UsesIdeForm() ? kVxdWriteIde : kVxdWriteOtherBus;
  const auto* source = static_cast<const uint8_t*>(buffer);
  for (uint32_t done = 0; done < count;) {
    // The last chunk may be shorter: with a full chunk of 64, 150 sectors go out as 64, 64 and 22.
    // The same block serves all of them, its header and data rewritten each time.
    const uint32_t n = count - done < chunk ? count - done : chunk;
    PutHeader(block, first + done, static_cast<uint16_t>(n));
    memcpy(block + headerSize, source + static_cast<size_t>(done) * kSectorSize, n * kSectorSize);
    if (!VxdRequest(code, block, headerSize + n * kSectorSize, nullptr, 0, kVxdNoReply)) {
      MemFree(block);
      return false;
    }
    done += n;
  }
  MemFree(block);
  return true;
}

bool clW98Disk::LinkToUsbDevice(clUsbDevice* device) {
  if (!device || GetUsbDevice()) return false;
  if (DevNode() == 0) {
    // The texts share the scratch buffer: each is copied before the next is read.
    char vendor[9] = {}, product[17] = {}, revision[5] = {};
    // The arrays are one byte longer than the fields and start zeroed, so each copy ends with a
    // terminator.
    const char* text = GetVendor();
    if (!text) return false;
    memcpy(vendor, text, 8);
    if (!(text = GetProduct())) return false;
    memcpy(product, text, 16);
    if (!(text = GetRevision())) return false;
    memcpy(revision, text, 4);
    char prefix[kPrefixSize];
    if (!MakeDiskIdPrefix(vendor, product, revision, prefix, sizeof(prefix))) return false;
    const DEVINST node = FindOnlyPrefixChild(device->DevNode(), prefix);
    if (!node) return false;
    SetDevNode(node);
  } else if (!IsInDevNodeSubtree(device->DevNode(), DevNode())) {
    return false;
  }
  SetUsbDevice(device);
  // This also settles the request form: a disk whose record said IDE no longer counts as ATA, so
  // its later transfers carry the disk number instead of the record address.
  SetBusKind(kBusUsb);
  SetAnnounced(false);
  return true;
}
