/*
 * Simulates the two Windows 9x device endpoints that a program reaches through DeviceIoControl: a
 * disk driver with readable records in memory, and the DOS sector interface. For the driver, a
 * disk first becomes an entry in a slot, LayOut turns the entry into bytes in that slot's part of
 * memory_, and the list request hands out the resulting addresses. Those addresses come back
 * either through SimReadDriverMemory or as the key of an IDE transfer, so a slot must be laid out
 * before its disk can be found. The DOS side keeps no such layout: it decodes a register block,
 * finds the volume by letter, moves the sectors and records the call. Counters that tests set
 * above zero each spoil that many replies and count down as they do.
 */
#include "tests/simmachine/Clsim9x.h"

#include <algorithm>
#include <cstring>

#include "tests/simmachine/Clsimfieldutil.h"

namespace {

// The driver's memory: one slot per disk, the record at its start and the partition
// nodes behind it.
const size_t kSlotSize = 4096;
const size_t kMaxSlots = 255;  // the list's count is one byte
const size_t kRecordArea = 256;
const size_t kNodeSize = 64;
// (4096 - 256) / 64 gives 60 nodes; LayOut and NodeAddress both stop there, so a longer chain
// never runs into the next slot.
const size_t kMaxNodes = (kSlotSize - kRecordArea) / kNodeSize;

// Record and node offsets of the driver's published layout.
enum : size_t {
  kRecFirstNode = 16,
  kRecIndex = 21,
  kRecFlags = 32,
  kRecDevNode = 112,
  kRecBus = 116,
  kRecTarget = 124,
  kRecLun = 125,
  kRecAdapter = 126,
  kRecVendor = 138,
  kRecProduct = 146,
  kRecRevision = 162,
  kRecPortName = 166,
  kRecBytesPerSector = 219,
  kNodeNext = 16,
  kNodeDriveIndex = 20,
  kNodeFirstLba = 40,
  kNodeType = 61,
};

// DOS error codes that int 21h gives back in AX with the carry flag.
const WORD kDosInvalidFunction = 0x01;
const WORD kDosInvalidDrive = 0x0F;
const WORD kDosNotReady = 0x15;
const WORD kDosSectorNotFound = 0x1B;
const WORD kDosGeneralFailure = 0x1F;
const WORD kDosInvalidParameter = 0x57;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

template <class T>
void Put(uint8_t* at, T value) {
  memcpy(at, &value, sizeof(T));
}

// Driver addresses are 32 bits wide, so a pointer above 4 GB would lose its upper half here.
uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

// ---------------------------------------------------------------------------------
// The disk driver

clSimDiskVxd::clSimDiskVxd(clSimMachine& machine) : clSimEndpoint(machine) {
  names = {"ORVUDISK.VXD"};
  // The whole block, 255 * 4096 = 1044480 bytes, is taken once and never grows, so an address
  // already handed out stays valid until the destructor.
  memory_ =
      static_cast<uint8_t*>(VirtualAlloc(nullptr, kSlotSize * kMaxSlots, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

clSimDiskVxd::~clSimDiskVxd() {
  if (memory_) VirtualFree(memory_, 0, MEM_RELEASE);
}

bool clSimDiskVxd::Unload() {
  if (loads <= 0) return false;
  --loads;
  return true;
}

uint32_t clSimDiskVxd::SlotBase(size_t slot) const { return AddressOf(memory_ + slot * kSlotSize); }

// The slot's position in slots_ is also its position in memory_. Slots are only appended, never
// removed or reordered, which keeps each disk's record address fixed.
clSimDiskVxd::Slot* clSimDiskVxd::SlotOf(clSimDisk* disk) {
  for (Slot& s : slots_) {
    if (s.entry.disk == disk) return &s;
  }
  return nullptr;
}

const clSimDiskVxd::Slot* clSimDiskVxd::SlotOf(clSimDisk* disk) const {
  return const_cast<clSimDiskVxd*>(this)->SlotOf(disk);
}

// The reference points into slots_, so adding an entry for another disk can move the vector and
// leave it dangling. A new entry has no record in memory until LayOut runs.
clSimVxdEntry& clSimDiskVxd::Entry(clSimDisk* disk) {
  if (Slot* s = SlotOf(disk)) return s->entry;
  Slot slot;
  clSimVxdEntry& e = slot.entry;
  e.disk = disk;
  e.index = static_cast<uint8_t>(disk->number);
  switch (disk->busType) {
    case 3:  // ATA
      e.bus = 0;
      e.portName = "ESDI_506";
      break;
    case 1:  // SCSI
      e.bus = 1;
      e.portName = "SCSIPORT";
      break;
    case 7:  // USB: a SCSI port of the USB storage driver
      e.bus = 1;
      e.portName = "USBSTOR";
      break;
    default:
      e.bus = 2;
      e.portName = "OTHER";
  }
  e.flags = disk->removable ? 0x04 : 0;
  e.devNode = disk->node && !disk->IsUsb() ? disk->node->devInst : 0;
  std::vector<clSimVolume*> volumes;
  for (clSimVolume* v : machine_.Volumes()) {
    if (v->disk == disk && v->letter) volumes.push_back(v);
  }
  // The chain follows the disk, not the order in which the machine lists its volumes, so sort
  // before the nodes are made.
  std::sort(volumes.begin(), volumes.end(),
            [](const clSimVolume* a, const clSimVolume* b) { return a->startSector < b->startSector; });
  for (const clSimVolume* v : volumes) {
    // Letters become zero-based drive indexes: 'C' - 'A' gives 2.
    e.nodes.push_back({static_cast<uint8_t>(v->letter - 'A'), static_cast<uint32_t>(v->startSector), v->partitionType});
  }
  slots_.push_back(slot);
  return slots_.back().entry;
}

// Rebuilds one slot from its entry. The memset wipes the old contents first, including bytes a
// test changed through Memory and nodes left from a longer chain.
void clSimDiskVxd::LayOut(size_t index) {
  Slot& slot = slots_[index];
  const clSimVxdEntry& e = slot.entry;
  const clSimDisk* disk = e.disk;
  uint8_t* r = memory_ + index * kSlotSize;
  memset(r, 0, kSlotSize);
  const size_t nodes = std::min(e.nodes.size(), kMaxNodes);
  Put<uint32_t>(r + kRecFirstNode, nodes ? AddressOf(r + kRecordArea) : 0);
  r[kRecIndex] = e.index;
  r[kRecFlags] = e.flags;
  Put<uint32_t>(r + kRecDevNode, e.devNode);
  r[kRecBus] = e.bus;
  r[kRecTarget] = disk->targetId;
  r[kRecLun] = disk->lun;
  r[kRecAdapter] = disk->pathId;
  PutBlankPadded(r + kRecVendor, 8, disk->vendor);
  PutBlankPadded(r + kRecProduct, 16, disk->product);
  PutBlankPadded(r + kRecRevision, 4, disk->revision);
  PutBlankPadded(r + kRecPortName, 8, e.portName);
  Put<uint16_t>(r + kRecBytesPerSector, 512);
  for (size_t i = 0; i < nodes; ++i) {
    uint8_t* n = r + kRecordArea + i * kNodeSize;
    // Links are absolute addresses and 0 ends the chain. With two nodes, the one at offset 256
    // points to offset 320, and that one holds 0.
    Put<uint32_t>(n + kNodeNext, i + 1 < nodes ? AddressOf(n + kNodeSize) : 0);
    n[kNodeDriveIndex] = e.nodes[i].driveIndex;
    Put<uint32_t>(n + kNodeFirstLba, e.nodes[i].firstLba);
    n[kNodeType] = e.nodes[i].type;
  }
  slot.laidOut = true;
}

void clSimDiskVxd::AddMissingEntries() {
  for (clSimDisk* disk : machine_.Disks()) {
    // Once 255 slots are taken, further disks are passed over, as no memory lies behind a 256th
    // slot.
    if (!SlotOf(disk) && slots_.size() < kMaxSlots) Entry(disk);
  }
}

void clSimDiskVxd::Publish() {
  AddMissingEntries();
  for (size_t i = 0; i < slots_.size(); ++i) LayOut(i);
  published_ = true;
}

uint32_t clSimDiskVxd::RecordAddress(clSimDisk* disk) const {
  const Slot* s = SlotOf(disk);
  // The slot number comes from the pointer's distance to the start of slots_, so s must point into
  // that vector.
  return s && s->laidOut ? SlotBase(static_cast<size_t>(s - slots_.data())) : 0;
}

uint32_t clSimDiskVxd::NodeAddress(clSimDisk* disk, size_t i) const {
  const Slot* s = SlotOf(disk);
  if (!s || !s->laidOut || i >= std::min(s->entry.nodes.size(), kMaxNodes)) return 0;
  return RecordAddress(disk) + static_cast<uint32_t>(kRecordArea + i * kNodeSize);
}

uint8_t* clSimDiskVxd::Memory(uint32_t address, uint32_t size) {
  const uint32_t base = AddressOf(memory_);
  // Subtracting size from the block length, instead of adding it to the address, keeps a huge
  // address or size from wrapping round. The size test must come first, or that subtraction would
  // itself wrap.
  if (!memory_ || address < base || size > kSlotSize * kMaxSlots || address - base > kSlotSize * kMaxSlots - size) {
    return nullptr;
  }
  return memory_ + (address - base);
}

bool clSimDiskVxd::Readable(uint32_t address, uint32_t size) const {
  return loads > 0 && const_cast<clSimDiskVxd*>(this)->Memory(address, size) != nullptr;
}

clSimDiskVxd::Slot* clSimDiskVxd::SlotOfIndex(uint8_t index) {
  for (Slot& s : slots_) {
    // Matches the entry's index, not the byte in the record, so a changed entry counts here even
    // before Publish. If two present disks share an index, the earlier slot answers.
    if (s.laidOut && s.entry.index == index && s.entry.disk->IsPresent()) return &s;
  }
  return nullptr;
}

clSimDiskVxd::Slot* clSimDiskVxd::SlotOfRecord(uint32_t address) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    // Only the exact start of a slot matches; an address inside a record finds nothing.
    if (slots_[i].laidOut && SlotBase(i) == address && slots_[i].entry.disk->IsPresent()) return &slots_[i];
  }
  return nullptr;
}

BOOL clSimDiskVxd::Request(clSimHandle&, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                           DWORD* returned) {
  if (loads <= 0) return Fail(ERROR_INVALID_HANDLE);  // a handle that outlived the driver
  switch (code) {
    case 0x222000: {
      if (!out || outSize < 1) return Fail(ERROR_INSUFFICIENT_BUFFER);
      if (!published_) Publish();
      AddMissingEntries();
      std::vector<uint32_t> addresses;
      for (size_t i = 0; i < slots_.size(); ++i) {
        // Only slots without a record are written here, so earlier records keep any damage or
        // outdated values until Publish.
        if (!slots_[i].laidOut) LayOut(i);
        if (slots_[i].entry.disk->IsPresent()) addresses.push_back(SlotBase(i));
      }
      auto* o = static_cast<uint8_t*>(out);
      size_t count = addresses.size();
      // Raises the count byte alone; no extra address is sent and the returned length does not
      // change.
      if (miscountedListReplies > 0) {
        --miscountedListReplies;
        ++count;
      }
      o[0] = static_cast<uint8_t>(count);
      // The count byte still names every present disk when the buffer is short. With outSize 10,
      // (10 - 1) / 4 = 2 addresses fit and 9 bytes are returned.
      const size_t fit = std::min(addresses.size(), static_cast<size_t>((outSize - 1) / 4));
      for (size_t i = 0; i < fit; ++i) memcpy(o + 1 + 4 * i, &addresses[i], 4);
      *returned = static_cast<DWORD>(1 + 4 * fit);
      return TRUE;
    }
    case 0x222004: {
      if (!in || inSize < 1) return Fail(ERROR_INVALID_PARAMETER);
      // The index is checked before the output buffer, so an unknown disk gives
      // ERROR_INVALID_PARAMETER even when the buffer is too small as well.
      Slot* s = SlotOfIndex(*static_cast<const uint8_t*>(in));
      if (!s) return Fail(ERROR_INVALID_PARAMETER);
      if (!out || outSize < 20) return Fail(ERROR_INSUFFICIENT_BUFFER);
      std::vector<uint8_t> reply = s->entry.geometryReply;
      if (reply.empty()) {
        const clSimDisk* d = s->entry.disk;
        const uint32_t values[5] = {static_cast<uint32_t>(d->sectorCount), static_cast<uint32_t>(d->sectorCount >> 32),
                                    d->cylinders, d->heads, d->sectorsPerTrack};
        reply.assign(reinterpret_cast<const uint8_t*>(values), reinterpret_cast<const uint8_t*>(values) + 20);
      }
      if (shortGeometryReplies > 0) {
        --shortGeometryReplies;
        reply.resize(16);
      }
      // outSize is at least 20 here, so the built reply is never cut; only a longer geometryReply
      // can be.
      const DWORD n = std::min(static_cast<DWORD>(reply.size()), outSize);
      memcpy(out, reply.data(), n);
      *returned = n;
      return TRUE;
    }
    case 0x22200C:
      return Transfer(false, true, in, inSize, out, outSize, returned);
    case 0x222010:
      return Transfer(true, true, in, inSize, out, outSize, returned);
    case 0x222014:
      return Transfer(false, false, in, inSize, out, outSize, returned);
    case 0x222018:
      return Transfer(true, false, in, inSize, out, outSize, returned);
    default:
      return Fail(ERROR_INVALID_FUNCTION);
  }
}

BOOL clSimDiskVxd::Transfer(bool write, bool ide, const void* in, DWORD inSize, void* out, DWORD outSize,
                            DWORD* returned) {
  // Both headers end in the same 10 bytes, u64 first sector and u16 count, so these are found from
  // the end: at offsets 4 and 12 in the IDE form, 1 and 9 in the other.
  const DWORD header = ide ? 14 : 11;
  if (!in || inSize < header) return Fail(ERROR_INVALID_PARAMETER);
  const auto* h = static_cast<const uint8_t*>(in);
  Slot* s = nullptr;
  if (ide) {
    uint32_t address;
    memcpy(&address, h, 4);
    s = SlotOfRecord(address);
  } else {
    s = SlotOfIndex(h[0]);
  }
  // Each form serves its own disks: IDE records by address, every other by index.
  if (!s || (s->entry.bus == 0) != ide) return Fail(ERROR_INVALID_PARAMETER);
  uint64_t first;
  uint16_t count;
  memcpy(&first, h + header - 10, 8);
  memcpy(&count, h + header - 2, 2);
  const DWORD bytes = static_cast<DWORD>(count) * 512;
  clSimDisk* disk = s->entry.disk;
  // Tests the start only, before it is multiplied by 512. A start equal to sectorCount passes, and
  // the disk's own Read or Write decides on the rest of the range.
  if (first > disk->sectorCount) return Fail(ERROR_SECTOR_NOT_FOUND);
  DWORD done = 0;
  if (write) {
    if (inSize != header + bytes) return Fail(ERROR_INVALID_PARAMETER);
    if (!disk->Write(first * 512, h + header, bytes, &done)) return FALSE;
    *returned = 0;
    return TRUE;
  }
  if (inSize != header) return Fail(ERROR_INVALID_PARAMETER);
  if (!out || outSize < bytes) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (!disk->Read(first * 512, out, bytes, &done)) return FALSE;
  *returned = bytes;
  // The buffer already holds all the data; only the reported length is halved, for example 512 to
  // 256 for one sector.
  if (shortReadReplies > 0) {
    --shortReadReplies;
    *returned = bytes / 2;
  }
  return TRUE;
}

BOOL WINAPI SimReadDriverMemory(DWORD address, LPVOID buffer, DWORD size) {
  clSimDiskVxd* vxd = clSimMachine::Current()->DiskVxd();
  if (!vxd) return Fail(ERROR_NOACCESS);
  // Counts refused reads too, so badMemoryReads is a subset of memoryReads. Without a driver
  // endpoint neither counter moves.
  ++vxd->memoryReads;
  if (!buffer || !vxd->Readable(address, size)) {
    ++vxd->badMemoryReads;
    return Fail(ERROR_NOACCESS);
  }
  memcpy(buffer, vxd->Memory(address, size), size);
  return TRUE;
}

// ---------------------------------------------------------------------------------
// vwin32

BOOL clSimVwin32::Request(clSimHandle&, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                          DWORD* returned) {
  struct Registers {
    DWORD ebx, edx, ecx, eax, edi, esi, flags;
  };
  static_assert(sizeof(Registers) == 28, "DIOC_REGISTERS");
  if (code != 6) return Fail(ERROR_NOT_SUPPORTED);
  if (!in || !out || inSize < sizeof(Registers) || outSize < sizeof(Registers)) return Fail(ERROR_INVALID_PARAMETER);
  Registers r;
  // Working on a copy lets the caller pass the same buffer as in and out.
  memcpy(&r, in, sizeof(r));
  clSimVwin32Call call;
  call.drive = static_cast<uint8_t>(r.edx & 0xFF);
  call.mode = r.esi & 0xFFFF;
  // Every exit from here on goes through finish, so a refused call is recorded in calls as well.
  // It returns TRUE even for an error, which travels in the carry flag and AX; the upper half of
  // EAX and the other flag bits are kept.
  auto finish = [&](WORD error) {
    if (error) {
      r.flags |= 1;
      r.eax = (r.eax & 0xFFFF0000u) | error;
    } else {
      r.flags &= ~1u;
    }
    call.carry = error != 0;
    call.error = error;
    calls.push_back(call);
    memcpy(out, &r, sizeof(r));
    *returned = sizeof(r);
    return TRUE;
  };
  if ((r.eax & 0xFFFF) != 0x7305) return finish(kDosInvalidFunction);
  const bool write = call.mode & 1;
  // Bits 1-12 and 15 are reserved; the kind of data (bits 13-14) belongs to writes only.
  if ((r.ecx & 0xFFFF) != 0xFFFF || (call.mode & 0x9FFE) || (!write && (call.mode & 0x6000)) || r.ebx == 0) {
    return finish(kDosInvalidParameter);
  }
  // The transfer block lies in the caller's memory, as DS:BX points at it.
  const auto* block = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(r.ebx));
  // The block is packed, with the buffer address at offset 6, so the fields are copied one by one
  // instead of through a struct that would be padded.
  memcpy(&call.firstSector, block, 4);
  memcpy(&call.count, block + 4, 2);
  memcpy(&call.buffer, block + 6, 4);
  // Comes after the block is read, so the recorded call shows its sectors, and before the drive
  // check, so even a bad drive number gets the general failure.
  if (failCalls > 0) {
    --failCalls;
    return finish(kDosGeneralFailure);
  }
  if (call.drive < 1 || call.drive > 26) return finish(kDosInvalidDrive);
  const char letter = static_cast<char>('A' + call.drive - 1);
  clSimVolume* volume = nullptr;
  for (clSimVolume* v : machine_.Volumes()) {
    if (v->letter == letter && v->IsPresent()) volume = v;
  }
  if (!volume) return finish(kDosInvalidDrive);
  if (!volume->disk->mediaPresent) return finish(kDosNotReady);
  // A null buffer is accepted when the count is 0, since nothing is to be moved.
  if (call.buffer == 0 && call.count) return finish(kDosInvalidParameter);
  void* buffer = reinterpret_cast<void*>(static_cast<uintptr_t>(call.buffer));
  const DWORD bytes = static_cast<DWORD>(call.count) * 512;
  // Widened before multiplying: sector 8388608 * 512 is 4294967296, which no longer fits in 32
  // bits.
  const uint64_t offset = static_cast<uint64_t>(call.firstSector) * 512;
  DWORD done = 0;
  const BOOL ok = write ? volume->Write(offset, buffer, bytes, &done) : volume->Read(offset, buffer, bytes, &done);
  // Whatever made the volume refuse, the caller sees the same DOS code.
  return finish(ok ? 0 : kDosSectorNotFound);
}
