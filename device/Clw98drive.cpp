/*
 * Moves sectors of a drive letter's volume through the DOS absolute disk function of vwin32, and
 * finds the partition behind that letter. Transfers address sectors from the start of the volume
 * and need a drive letter, but not a matched disk. Attaching walks the chain of partition nodes in
 * the disk driver's memory until one carries the drive's letter, then takes the partition's place
 * and type from it. The vwin32 handle is opened by the first transfer and kept until CloseHandles.
 */
#include "device/Clw98drive.h"

#include <cstring>

#include "device/Cldeviceapi.h"
#include "device/Cldisk.h"
#include "device/Clw98disk.h"
#include "device/Devicefun.h"
#include "device/Diskvxdfun.h"
#include "device/Partitionfun.h"

namespace {

const uint32_t kSectorSize = 512;
const uint32_t kMaxRequestSectors = 0xFFFF;
const uint64_t kSectorLimit = 0x100000000ull;  // sectors are addressed with 32 bits

// The register record that vwin32 takes in and gives back (DIOC_REGISTERS).
struct DiocRegisters {
  DWORD ebx, edx, ecx, eax, edi, esi, flags;
};
static_assert(sizeof(DiocRegisters) == 28, "DIOC_REGISTERS is 28 bytes");

// The transfer block of int 21h function 7305h, packed.
#pragma pack(push, 1)
struct AbsoluteDiskIo {
  uint32_t firstSector;  // relative to the start of the volume
  uint16_t count;
  uint32_t buffer;
};
#pragma pack(pop)
static_assert(sizeof(AbsoluteDiskIo) == 10, "the transfer block is 10 bytes");

const DWORD kExtendedAbsoluteDiskIo = 0x7305;
const DWORD kUseTransferBlock = 0xFFFF;  // CX: the transfer block at DS:BX
const DWORD kModeRead = 0;
const DWORD kModeWriteFileData = 0x6001;  // bit 0 write; bits 13-14: normal file data
const DWORD kCarryFlag = 0x0001;

}  // namespace

// The class is named in the call because virtual dispatch in a destructor does not reach a derived
// class anyway.
clW98Drive::~clW98Drive() { clW98Drive::CloseHandles(); }

void clW98Drive::CloseHandles() {
  CloseDevice(handle_);
  // Resetting the handle lets the next transfer open the device again.
  handle_ = INVALID_HANDLE_VALUE;
}

bool clW98Drive::OpenHandle() {
  if (handle_ != INVALID_HANDLE_VALUE) return true;
  handle_ = DeviceApi.CreateFileA("\\\\.\\vwin32", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle_ != INVALID_HANDLE_VALUE;
}

// DOS counts drives from 1: 'A' (65) gives 1 and 'C' gives 3. 0 means no letter, and Transfer
// refuses it.
uint8_t clW98Drive::GetDriveNumber() const { return Letter() ? static_cast<uint8_t>(Letter() - 64) : 0; }

bool clW98Drive::Transfer(bool write, uint64_t first, void* buffer, uint32_t count) {
  // The end is tested by subtraction, which cannot wrap because first is already below the limit.
  // With first at 0xFFFFFFFF, a count of 1 passes and 2 is refused.
  if (!GetDriveNumber() || first >= kSectorLimit || count > kSectorLimit - first) return false;
  if (!OpenHandle()) return false;
  auto* at = static_cast<uint8_t*>(buffer);
  do {
    const uint32_t piece = count < kMaxRequestSectors ? count : kMaxRequestSectors;
    AbsoluteDiskIo block;
    block.firstSector = static_cast<uint32_t>(first);
    block.count = static_cast<uint16_t>(piece);
    // Addresses are handed over as 32-bit values, which fits the 32-bit processes of Windows 98.
    block.buffer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at));
    DiocRegisters registers;
    // The registers not set below, the flags among them, go in as zero.
    memset(&registers, 0, sizeof(registers));
    registers.ebx = static_cast<DWORD>(reinterpret_cast<uintptr_t>(&block));
    registers.edx = GetDriveNumber();
    registers.ecx = kUseTransferBlock;
    registers.eax = kExtendedAbsoluteDiskIo;
    registers.esi = write ? kModeWriteFileData : kModeRead;
    DWORD returned = 0;
    // The same record serves as input and output. A successful call only means that vwin32 took
    // the request; DOS reports its own error in the carry flag, so both are tested. Pieces
    // finished before a failure stay transferred.
    if (!DeviceApi.DeviceIoControl(handle_, kVwin32DriveInfo, &registers, sizeof(registers), &registers,
                                   sizeof(registers), &returned, nullptr) ||
        (registers.flags & kCarryFlag)) {
      return false;
    }
    first += piece;
    at += static_cast<size_t>(piece) * kSectorSize;
    count -= piece;
  } while (count != 0);
  return true;
}

bool clW98Drive::ReadVolumeSectors(uint64_t first, void* buffer, uint32_t count) {
  return Transfer(false, first, buffer, count);
}

bool clW98Drive::WriteVolumeSectors(uint64_t first, const void* buffer, uint32_t count) {
  return Transfer(true, first, const_cast<void*>(buffer), count);
}

bool clW98Drive::AttachToParent(clDevice* candidate) {
  // The kind is tested before the cast below, and a drive that already has a parent is left alone.
  if (!candidate || candidate->Kind() != kKindDisk || Parent()) return false;
  if (!MatchPartition(static_cast<clDisk*>(candidate))) return false;
  SetAnnounced(false);
  return true;
}

bool clW98Drive::MatchPartition(clDisk* disk) {
  auto* w98 = dynamic_cast<clW98Disk*>(disk);
  const uint32_t record = w98 ? w98->RecordAddress() : 0;
  if (!record || !Letter()) return false;
  uint32_t node = 0;
  if (!ReadVxdU32(record, kRecordFirstNode, &node)) return false;
  // The position limit ends the walk even if the nodes link back in a circle. Nodes with other
  // letters count too, so a match on the third node gives partition number 3.
  for (uint32_t position = 1; node != 0 && position <= kMaxPartitionNodes; ++position) {
    uint8_t n[kNodeSize];
    if (!ReadVxdMemory(node, 0, n, sizeof(n))) return false;
    // The node stores the letter as an index from 0, so 2 stands for 'C'.
    if (n[kNodeDriveIndex] + 'A' == Letter()) {
      uint32_t firstLba;
      memcpy(&firstLba, n + kNodeFirstLba, 4);
      const uint32_t length = FindPartitionLength(disk, firstLba);
      // The node gives the start but not the length, which is looked up on the disk. The drive's
      // fields are set after this last test, so a failed match leaves them unchanged.
      if (length == 0) return false;
      SetParent(disk);
      recordAddress_ = record;
      nodeAddress_ = node;
      clDrive::SetPartitionType(n[kNodeType]);
      SetPartitionExtent(firstLba, length);
      partitionNumber_ = position;
      return true;
    }
    // The link is read from the local copy of the node; a next address of 0 ends the chain without
    // a match.
    memcpy(&node, n + kNodeNext, 4);
  }
  return false;
}
