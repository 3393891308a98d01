// Windows 98 and ME on the simulated machine: the maker's disk driver ORVUDISK and the
// system's vwin32, written from the driver's published requests and record layouts and
// from the documented int 21h function 7305h, not from the code under test.
//
// The driver (clSimDiskVxd) is a dynamically loaded VxD: opening "\\.\ORVUDISK.VXD"
// loads it (a reference count), DeleteFileA("\\.\ORVUDISK") unloads it again. It keeps
// one record per disk of the machine, and behind each record a chain of partition nodes,
// in a block of real memory of the test process; the addresses it hands out (list reply,
// record and node links) point into that block, and the device seam reads them only
// through SimReadDriverMemory, which refuses and counts every read outside the block or
// while the driver is not loaded. It answers:
//   0x222000 list: u8 count of the present disks, then as many record addresses as the
//            buffer holds; the returned length says how many came;
//   0x222004 geometry of a disk index: 20 bytes (sectors low, high, cylinders, heads,
//            sectors per track);
//   0x22200C / 0x222010 read / write in the IDE form (u32 record address, u64 first
//            sector, u16 count; the data follows a write's header), for disks whose
//            record says bus 0 (IDE) only;
//   0x222014 / 0x222018 the same in the other-bus form (u8 disk index instead of the
//            address), for every other disk.
// A read brings back count * 512 bytes; a header of another length, a write whose data
// is not exactly count * 512 bytes, or a sector range beyond the disk is refused.
//
// vwin32 (clSimVwin32) answers VWIN32_DIOC_DOS_DRIVEINFO (6) with the register record
// (DIOC_REGISTERS, 28 bytes) of int 21h AX = 7305h, CX = FFFFh, DL = drive (1 = A:),
// SI = mode (bit 0 write, bits 13-14 the kind of data written, 0 on reads), EBX = the
// 10-byte transfer block (u32 first sector of the volume, u16 count, u32 buffer). It
// moves the sectors of the present volume of that letter and reports a failure the DOS
// way: DeviceIoControl succeeds, the carry flag (bit 0 of reg_Flags) is set and AX holds
// the error code.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/simmachine/Clsimmachine.h"

// What the driver's record of one disk holds. Made from the disk when the driver first
// lays out its memory; a test may change it and call clSimDiskVxd::Publish again.
struct clSimVxdEntry {
  clSimDisk* disk = nullptr;
  uint8_t index = 0;     // the disk's number, sent with the other-bus form
  uint8_t bus = 0;       // 0 IDE, 1 SCSI, anything else names neither
  uint8_t flags = 0;     // bit 2: removable media
  DWORD devNode = 0;     // 0: the driver does not know the disk's device node
  std::string portName;  // the port driver's name, 8 bytes blank padded in the record
  struct Node {
    uint8_t driveIndex;  // 0 = A:
    uint32_t firstLba;
    uint8_t type;
  };
  std::vector<Node> nodes;  // the partition chain, in order
  // Replaces the geometry reply when not empty (answered as it is, with its length).
  std::vector<uint8_t> geometryReply;
};

class clSimDiskVxd : public clSimEndpoint {
 public:
  explicit clSimDiskVxd(clSimMachine& machine);
  ~clSimDiskVxd() override;

  BOOL Request(clSimHandle& handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
               DWORD* returned) override;
  void Opened() override { ++loads; }
  bool Unload() override;

  // The entry of a disk, made from the disk's fields when it has none: index its
  // number, bus 0 for an ATA disk and 1 for a SCSI or USB disk (2 otherwise), the port
  // driver's name after the bus, the device node for a disk that does not hang on a
  // USB device (0 for one that does: the driver sits below the USB stack), removable
  // from the disk, one node per volume of the disk that has a letter, by start sector.
  clSimVxdEntry& Entry(clSimDisk* disk);
  // Writes the records and nodes of every disk from their entries. The first list
  // request publishes once; disks added later get their records at the next list
  // request, but a changed entry only with Publish.
  void Publish();
  // The address of a disk's record and of its partition node i; 0 when none is laid out.
  uint32_t RecordAddress(clSimDisk* disk) const;
  uint32_t NodeAddress(clSimDisk* disk, size_t i) const;
  // The driver's memory for a test to read or damage: size bytes at the address, or
  // null when they do not all lie inside it.
  uint8_t* Memory(uint32_t address, uint32_t size);
  // True when the range lies inside the driver's memory and the driver is loaded.
  bool Readable(uint32_t address, uint32_t size) const;

  int loads = 0;                  // the driver is loaded while this is above 0
  int miscountedListReplies = 0;  // list replies whose count says one disk more than they carry
  int shortGeometryReplies = 0;   // geometry replies of 16 bytes
  int shortReadReplies = 0;       // reads that report half the bytes
  int badMemoryReads = 0;         // SimReadDriverMemory calls that were refused
  int memoryReads = 0;            // SimReadDriverMemory calls

 private:
  struct Slot {
    clSimVxdEntry entry;
    bool laidOut = false;
  };
  Slot* SlotOf(clSimDisk* disk);
  const Slot* SlotOf(clSimDisk* disk) const;
  Slot* SlotOfIndex(uint8_t index);
  Slot* SlotOfRecord(uint32_t address);
  uint32_t SlotBase(size_t slot) const;
  void LayOut(size_t slot);
  void AddMissingEntries();
  BOOL Transfer(bool write, bool ide, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);

  uint8_t* memory_ = nullptr;
  std::vector<Slot> slots_;
  bool published_ = false;
};

// One int 21h 7305h call as vwin32 received it.
struct clSimVwin32Call {
  uint8_t drive = 0;
  DWORD mode = 0;  // SI
  uint32_t firstSector = 0;
  uint16_t count = 0;
  uint32_t buffer = 0;
  bool carry = false;
  WORD error = 0;  // AX with the carry flag
};

class clSimVwin32 : public clSimEndpoint {
 public:
  explicit clSimVwin32(clSimMachine& machine) : clSimEndpoint(machine) { names = {"vwin32"}; }
  BOOL Request(clSimHandle& handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
               DWORD* returned) override;

  std::vector<clSimVwin32Call> calls;
  int failCalls = 0;  // calls that end with the carry flag set and AX = 1Fh (general failure)
};

// The device seam's ReadDriverMemory while a machine exists: copies the range when it
// lies inside the driver's memory and the driver is loaded; refuses and counts it
// otherwise.
BOOL WINAPI SimReadDriverMemory(DWORD address, LPVOID buffer, DWORD size);
