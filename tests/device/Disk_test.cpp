// Disks: the base class, the partition table reader, and what the Windows disks share
// (names from the device node, the link to the USB device), on the simulated machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/Memutil.h"
#include "device/Cfgmgrfun.h"
#include "device/Cldisk.h"
#include "device/Cldisklist.h"
#include "device/Clntdisk.h"
#include "device/Clntdisklist.h"
#include "device/Clusbdevice.h"
#include "device/Clw98disklist.h"
#include "device/Partitionfun.h"
#include "tests/device/Simscene.h"
#include "tests/device/Testcasename.h"
#include "tests/device/Testdevices.h"
#include "tests/simmachine/Clsimheaplimit.h"

namespace {

// A disk whose sectors live in memory, to see what the base class asks of them.
class MemoryDisk : public clDisk {
 public:
  // First sector and sector count of each write, in call order.
  std::vector<std::pair<uint64_t, uint32_t>> writes;
  bool WriteDiskSectors(uint64_t first, const void* buffer, uint32_t count) override {
    writes.push_back({first, count});
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // Succeeds only if every byte is zero, so a true result from ZeroSectors also vouches for the
    // contents, not just for the ranges.
    return std::all_of(bytes, bytes + count * 512, [](uint8_t b) { return b == 0; });
  }
  // Gives the tests a way to set the size and the geometry of a disk that has no device behind it.
  void Geometry(uint64_t sectors, uint32_t heads, uint32_t sectorsPerTrack) {
    SetSectorCount(sectors);
    SetGeometry(0, heads, sectorsPerTrack, 512);
  }
};

TEST(Disk, BaseClassKnowsNothingAndMovesNothing) {
  // MemoryDisk overrides nothing but the sector write, so the other answers in this test are the
  // defaults of the base class.
  MemoryDisk disk;
  EXPECT_EQ(disk.Kind(), kKindDisk);
  EXPECT_EQ(disk.GetSectorSize(), 512u);
  EXPECT_EQ(disk.GetVendor(), nullptr);
  EXPECT_EQ(disk.GetVendorProduct(), nullptr);
  EXPECT_EQ(disk.GetUsbDevice(), nullptr);
  EXPECT_EQ(disk.GetScsi(), nullptr);
  EXPECT_EQ(disk.GetAta(), nullptr);
  EXPECT_EQ(disk.BusKind(), kBusNone);
  uint8_t sector[512];
  EXPECT_FALSE(disk.ReadSectors(0, sector, 1));
  EXPECT_FALSE(disk.VerifySectors(0, 1));
  EXPECT_FALSE(disk.IdentifyAta()) << "no ATA channel";

  // 130 sectors go out in chunks of at most 64: 64 at 100, 64 at 164, and the remaining 2 at 228.
  EXPECT_TRUE(disk.ZeroSectors(100, 130, 0xFF));
  const std::vector<std::pair<uint64_t, uint32_t>> chunks = {{100, 64}, {164, 64}, {228, 2}};
  EXPECT_EQ(disk.writes, chunks) << "WriteSectors reaches WriteDiskSectors with zeros";
}

struct CylinderCase {
  const char* what;
  uint64_t sectors;
  uint32_t heads, sectorsPerTrack, cylinders;
};

// 255 heads times 63 sectors make 16065 sectors per cylinder, and 16065 * 1024 = 16450560. Another
// 16064 sectors fall one short of cylinder 1025 and are dropped. Zero heads or zero sectors per
// track must give 0 instead of dividing by zero. The last case, 0x1000000000 / 256 = 0x10000000,
// has a result that fits 32 bits although the sector count does not.
const CylinderCase kCylinderCases[] = {
    {"255 heads 63 sectors", 16450560, 255, 63, 1024},
    {"remainder dropped", 16450560 + 16064, 255, 63, 1024},
    {"no heads", 16450560, 0, 63, 0},
    {"no sectors per track", 16450560, 255, 0, 0},
    {"more than 32 bits of sectors", 0x1000000000ull, 16, 16, 0x10000000},
};

class DiskCylinders : public ::testing::TestWithParam<CylinderCase> {};

TEST_P(DiskCylinders, SectorCountOverHeadsAndSectorsPerTrack) {
  MemoryDisk disk;
  disk.Geometry(GetParam().sectors, GetParam().heads, GetParam().sectorsPerTrack);
  EXPECT_EQ(disk.ComputeCylinders(), GetParam().cylinders);
}

INSTANTIATE_TEST_SUITE_P(Geometry, DiskCylinders, ::testing::ValuesIn(kCylinderCases), CaseName<CylinderCase>);

// ---- Partition entries ----

PartitionEntry Entry(uint8_t boot, uint8_t type, uint32_t first, uint32_t count) {
  // Zeroes the whole entry first, so the fields without a parameter here hold no leftover bytes
  // when the entry is copied into a sector.
  PartitionEntry e = {};
  e.bootFlag = boot;
  e.type = type;
  e.firstLba = first;
  e.sectorCount = count;
  return e;
}

struct EntryCase {
  const char* what;
  PartitionEntry entry;
  bool valid;
};

// A boot flag of 0x80 needs both a type and a start. With flag 0, an entry with a type needs a
// size, and one without a type must have neither start nor size. The flag 0x01 is refused even
// when the other fields are good.
const EntryCase kEntryCases[] = {
    {"boot partition", Entry(0x80, 0x0C, 63, 1000), true},
    {"boot flag without type", Entry(0x80, 0x00, 63, 1000), false},
    {"boot flag without start", Entry(0x80, 0x0C, 0, 1000), false},
    {"plain partition", Entry(0x00, 0x07, 63, 1000), true},
    {"type without size", Entry(0x00, 0x07, 63, 0), false},
    {"empty", Entry(0x00, 0x00, 0, 0), true},
    {"type 0 with a start", Entry(0x00, 0x00, 63, 0), false},
    {"type 0 with a size", Entry(0x00, 0x00, 0, 10), false},
    {"boot flag 0x01", Entry(0x01, 0x0C, 63, 1000), false},
};

class PartitionEntryValidity : public ::testing::TestWithParam<EntryCase> {};

TEST_P(PartitionEntryValidity, ByBootFlagTypeStartAndSize) {
  EXPECT_EQ(IsValidPartitionEntry(&GetParam().entry), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Entries, PartitionEntryValidity, ::testing::ValuesIn(kEntryCases), CaseName<EntryCase>);

TEST(PartitionEntries, RebaseRefusesStartsBeyond32Bits) {
  struct Case {
    const char* what;
    PartitionEntry entry;
    bool fits;
    // The start expected after the call: the moved one if it fits, otherwise the unchanged input.
    uint32_t start;
  } cases[] = {
      {"partition ends at the last 32-bit sector", Entry(0, 0x07, 0xFFFFFFFFu - 2000, 1), true, 0xFFFFFFFFu},
      {"partition one past it", Entry(0, 0x07, 0xFFFFFFFFu - 1999, 1), false, 0xFFFFFFFFu - 1999},
      {"link past it", Entry(0, 0x05, 0xFFFFFFFFu - 6999, 1), false, 0xFFFFFFFFu - 6999},
      {"empty entry is not moved", Entry(0, 0, 0xFFFFFFFFu, 0), true, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case entry sits behind a good one that must still move from 63 to 2063, so one refusal
    // does not undo or block the others.
    PartitionEntry four[4] = {Entry(0, 0x07, 63, 500), c.entry, Entry(0, 0, 0, 0), Entry(0, 0, 0, 0)};
    // Partitions move by 2000 and extended links by 7000. 0xFFFFFFFF - 2000 lands exactly on the
    // last 32-bit value; one more would wrap to 0, so that entry keeps its start and the call
    // returns false. The link at 0xFFFFFFFF - 6999 wraps in the same way.
    EXPECT_EQ(RebasePartitionEntries(four, 2000, 7000), c.fits);
    EXPECT_EQ(four[1].firstLba, c.start);
    EXPECT_EQ(four[0].firstLba, 2063u) << "the other entries are rebased";
  }
}

TEST(PartitionEntries, RebaseExtendedSearchAndAppend) {
  PartitionEntry four[4] = {Entry(0, 0x07, 63, 500), Entry(0, 0x0F, 1000, 600), Entry(0, 0, 0, 0),
                            Entry(0, 0x85, 5, 5)};
  EXPECT_TRUE(RebasePartitionEntries(four, 2000, 7000));
  EXPECT_EQ(four[0].firstLba, 2063u) << "a partition counts from its record";
  EXPECT_EQ(four[1].firstLba, 8000u) << "a link counts from the first extended partition";
  EXPECT_EQ(four[2].firstLba, 0u) << "an empty entry stays";
  EXPECT_EQ(four[3].firstLba, 2005u) << "0x85 is not followed as extended";
  // Entry 1 is picked for its type 0x0F; entry 3, with type 0x85, does not count.
  EXPECT_EQ(FindExtendedEntry(four), 1);
  four[1].type = 0x85;
  EXPECT_EQ(FindExtendedEntry(four), -1);
  EXPECT_TRUE(IsExtendedPartitionType(0x05));
  EXPECT_TRUE(IsExtendedPartitionType(0x0F));
  EXPECT_FALSE(IsExtendedPartitionType(0x85));
  // Matches the exact start after rebasing. 64 lies inside no entry's start field, and a null
  // array gives 0 like a start that is not found.
  EXPECT_EQ(FindPartitionSectors(four, 4, 2063), 500u);
  EXPECT_EQ(FindPartitionSectors(four, 4, 64), 0u);
  EXPECT_EQ(FindPartitionSectors(nullptr, 4, 2063), 0u);

  uint8_t sector[512] = {};
  // The table occupies bytes 446 to 509: four entries of 16 bytes, just before the two signature
  // bytes.
  memcpy(sector + 446, four, sizeof(four));
  // A null array with a count of 0 starts a new one; the four entries of the sector go in as they
  // are, without rebasing.
  PartitionEntry* list = AppendPartitionEntries(sector, nullptr, 0);
  ASSERT_NE(list, nullptr);
  // The returned pointer replaces the one passed in, which must not be used again. Index 5 is then
  // the second entry of the second group of four.
  list = AppendPartitionEntries(sector, list, 4);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[5].firstLba, 8000u);
  {
    // The third append needs room for 12 entries, and the limit is set to that size to make the
    // allocation fail. As the call frees the old array on failure, the test must not free list
    // afterwards.
    clSimHeapLimit limit(12 * sizeof(PartitionEntry));
    EXPECT_EQ(AppendPartitionEntries(sector, list, 8), nullptr) << "the old array is freed";
  }
}

// ---- The partition table of a simulated disk ----

struct Slot {
  // One entry as it is stored on the disk: in an extended record, first is still relative, not an
  // absolute sector.
  uint8_t boot, type;
  uint32_t first, count;
};

// Builds a complete sector from zeros, so slots that are not given become empty entries and an
// earlier record at the same place is fully replaced. At most four slots fit between byte 446 and
// the signature at 510.
void WritePartitionSector(clSimDisk* disk, uint64_t lba, const std::vector<Slot>& slots, bool signature = true) {
  uint8_t b[512] = {};
  for (size_t i = 0; i < slots.size(); ++i) {
    PartitionEntry e = Entry(slots[i].boot, slots[i].type, slots[i].first, slots[i].count);
    memcpy(b + 446 + 16 * i, &e, 16);
  }
  if (signature) {
    b[510] = 0x55;
    b[511] = 0xAA;
  }
  // A failure here ends this helper only; the calling test continues.
  ASSERT_TRUE(disk->WriteImage(lba * 512, b, 512));
}

struct TableCase {
  const char* what;
  std::vector<std::pair<uint64_t, std::vector<Slot>>> sectors;  // partition sectors at their LBA
  // Applies to each sector the case writes.
  bool signature;
  // Expected (first LBA, size) of the listed entries in order; empty entries are (0, 0).
  std::vector<std::pair<uint32_t, uint32_t>> expected;
  // The whole table is refused: the reader returns null with a count of 0.
  bool null;
};

// Each accepted sector adds four entries, empty ones included. In the extended chain, the record
// at 2000 links to 1000, counted from the first extended partition, which gives 3000; its
// partition at 63 becomes 3063. A bad MBR gives no list, while a bad later record just ends the
// walk and keeps what was read before it. The 32-bit cases overflow as 2000 + 0xFFFFF900 and
// 0xFFFF0000 + 0x20000, and the record concerned adds no entries.
const TableCase kTableCases[] = {
    {"two primary partitions",
     {{0, {{0x80, 0x0C, 63, 1000}, {0, 0x07, 2000, 3000}}}},
     true,
     {{63, 1000}, {2000, 3000}, {0, 0}, {0, 0}},
     false},
    {"no signature", {{0, {{0, 0x0C, 63, 1000}}}}, false, {}, true},
    {"boot flag 0x01", {{0, {{0x01, 0x0C, 63, 1000}}}}, true, {}, true},
    {"type 0 with a start", {{0, {{0, 0x0C, 63, 1000}, {0, 0x00, 5000, 0}}}}, true, {}, true},
    {"extended chain",
     {{0, {{0, 0x0C, 63, 1000}, {0, 0x05, 2000, 10000}}},
      {2000, {{0, 0x07, 63, 500}, {0, 0x05, 1000, 600}}},
      {3000, {{0, 0x0B, 63, 400}}}},
     true,
     {{63, 1000}, {2000, 10000}, {0, 0}, {0, 0}, {2063, 500}, {3000, 600}, {0, 0}, {0, 0}, {3063, 400}, {0, 0},
      {0, 0}, {0, 0}},
     false},
    {"a logical partition of a record at 1000",
     {{0, {{0, 0x0F, 1000, 5000}}}, {1000, {{0, 0x06, 63, 900}}}},
     true,
     {{1000, 5000}, {0, 0}, {0, 0}, {0, 0}, {1063, 900}, {0, 0}, {0, 0}, {0, 0}},
     false},
    {"type 0x85 is not followed",
     {{0, {{0, 0x85, 2000, 10000}}}, {2000, {{0, 0x07, 63, 500}}}},
     true,
     {{2000, 10000}, {0, 0}, {0, 0}, {0, 0}},
     false},
    {"invalid extended record ends the walk",
     {{0, {{0, 0x0C, 63, 1000}, {0, 0x05, 2000, 10000}}}, {2000, {{0x01, 0x07, 63, 500}}}},
     true,
     {{63, 1000}, {2000, 10000}, {0, 0}, {0, 0}},
     false},
    {"a logical partition that starts beyond 32 bits ends the walk",
     {{0, {{0, 0x0C, 63, 1000}, {0, 0x05, 2000, 10000}}}, {2000, {{0, 0x07, 0xFFFFF900u, 500}}}},
     true,
     {{63, 1000}, {2000, 10000}, {0, 0}, {0, 0}},
     false},
    {"a link beyond 32 bits ends the walk",
     {{0, {{0, 0x0F, 0xFFFF0000u, 10000}}},
      {0xFFFF0000u, {{0, 0x07, 63, 500}, {0, 0x05, 0x20000u, 600}}}},
     true,
     {{0xFFFF0000u, 10000}, {0, 0}, {0, 0}, {0, 0}},
     false},
    {"extended partition beyond the disk",
     {{0, {{0, 0x05, 4000000, 10000}}}},
     true,
     {{4000000, 10000}, {0, 0}, {0, 0}, {0, 0}},
     false},
};

class PartitionTable : public ::testing::TestWithParam<TableCase> {
 protected:
  void SetUp() override {
    // Fills the list from the simulated machine; before this FindByName has nothing to return.
    list.Enumerate();
    disk = static_cast<clNtDisk*>(list.FindByName(SimScene::DevicePath(scene.diskB).c_str()));
    ASSERT_NE(disk, nullptr);
  }
  // Comes before the list so that the simulated machine exists first and outlasts the disks found
  // on it.
  SimScene scene;
  clNtDiskList list;
  clNtDisk* disk = nullptr;
};

TEST_P(PartitionTable, ChainIsListedWithAbsoluteStarts) {
  const TableCase& c = GetParam();
  for (const auto& s : c.sectors) WritePartitionSector(scene.diskB, s.first, s.second, c.signature);
  // Starts at -1 so that a count of 0 proves the reader set it on failure too.
  int count = -1;
  PartitionEntry* entries = ReadPartitionTable(disk, &count);
  if (c.null) {
    EXPECT_EQ(entries, nullptr);
    EXPECT_EQ(count, 0);
    // The cases that expect null have a first entry at 63, yet its length is not reported once the
    // table as a whole is invalid.
    EXPECT_EQ(FindPartitionLength(disk, 63), 0u);
    return;
  }
  ASSERT_NE(entries, nullptr);
  // Must stop the test on a mismatch, since the loop uses count to index the expected entries.
  ASSERT_EQ(count, static_cast<int>(c.expected.size()));
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(entries[i].firstLba, c.expected[i].first) << "entry " << i;
    EXPECT_EQ(entries[i].sectorCount, c.expected[i].second) << "entry " << i;
  }
  // The array belongs to the caller and is released with MemFree.
  MemFree(entries);
  for (const auto& e : c.expected) {
    // Skips empty entries. The others are looked up by absolute start, extended partitions
    // included: 2000 gives 10000 in the chain case.
    if (e.second) {
      EXPECT_EQ(FindPartitionLength(disk, e.first), e.second) << "partition at " << e.first;
    }
  }
  EXPECT_EQ(FindPartitionLength(disk, 12345), 0u);
}

INSTANTIATE_TEST_SUITE_P(Tables, PartitionTable, ::testing::ValuesIn(kTableCases), CaseName<TableCase>);

// Shares the fixture of the parameterised test but runs once without a parameter, so GetParam must
// not be called here.
TEST_F(PartitionTable, ChainAgreesWithTheDriveLayoutOfTheSystem) {
  WritePartitionSector(scene.diskB, 0, {{0x80, 0x0C, 63, 1000}, {0, 0x0F, 2000, 10000}});
  WritePartitionSector(scene.diskB, 2000, {{0, 0x07, 63, 500}, {0, 0x05, 1000, 600}});
  // The link of 2000 counts from the extended partition at 2000, not from this record, and so
  // leads to 4000.
  WritePartitionSector(scene.diskB, 3000, {{0, 0x0B, 63, 400}, {0, 0x05, 2000, 300}});
  WritePartitionSector(scene.diskB, 4000, {{0, 0x0C, 100, 150}});
  int count = 0;
  PartitionEntry* entries = ReadPartitionTable(disk, &count);
  ASSERT_EQ(count, 16);
  // Room for the 8-byte header of the drive layout and 16 partition records of 32 bytes each.
  std::vector<uint8_t> buffer(8 + 32 * 16);
  DWORD returned = 0;
  ASSERT_TRUE(DeviceApi.DeviceIoControl(disk->GetHandle(), IOCTL_DISK_GET_DRIVE_LAYOUT, nullptr, 0, buffer.data(),
                                        static_cast<DWORD>(buffer.size()), &returned, nullptr));
  auto* layout = reinterpret_cast<DRIVE_LAYOUT_INFORMATION*>(buffer.data());
  ASSERT_EQ(layout->PartitionCount, 16u);
  for (int i = 0; i < count; ++i) {
    const PARTITION_INFORMATION& p = layout->PartitionEntry[i];
    // The system reports bytes and the entries hold sectors. Widening before the multiplication
    // matters because a 32-bit product would overflow from sector 8388608 on.
    EXPECT_EQ(uint64_t(entries[i].firstLba) * 512, uint64_t(p.StartingOffset.QuadPart)) << "entry " << i;
    EXPECT_EQ(uint64_t(entries[i].sectorCount) * 512, uint64_t(p.PartitionLength.QuadPart)) << "entry " << i;
    EXPECT_EQ(entries[i].type, p.PartitionType) << "entry " << i;
  }
  // Index 12 is the first entry of the fourth sector read, whose partition starts 100 sectors
  // after the record at 4000.
  EXPECT_EQ(entries[12].firstLba, 4100u);
  MemFree(entries);
  disk->CloseHandles();
}

// The last record is at 4000. Relative links of 2000, 1000 and 1999 lead to 4000, 3000 and 3999,
// none of them further on, so the walk must stop there instead of looping or reading a record
// twice.
TEST_F(PartitionTable, ChainThatPointsBackEndsAtThatLink) {
  struct Case {
    const char* what;
    uint32_t lastLink;  // relative to the first extended partition
  } cases[] = {{"link to its own record", 2000}, {"link to an earlier record", 1000}, {"link back by one sector", 1999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePartitionSector(scene.diskB, 0, {{0, 0x05, 2000, 10000}});
    WritePartitionSector(scene.diskB, 2000, {{0, 0x07, 63, 500}, {0, 0x05, 1000, 600}});
    WritePartitionSector(scene.diskB, 3000, {{0, 0x07, 63, 500}, {0, 0x05, 2000, 600}});
    WritePartitionSector(scene.diskB, 4000, {{0, 0x07, 63, 500}, {0, 0x05, c.lastLink, 600}});
    int count = 0;
    PartitionEntry* entries = ReadPartitionTable(disk, &count);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(count, 16) << "the MBR and the three records, each once";
    EXPECT_EQ(entries[12].firstLba, 4063u);
    MemFree(entries);
  }
  int count = -1;
  // A null disk is accepted and still sets the count to 0.
  EXPECT_EQ(ReadPartitionTable(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(PartitionTable, LongChainEndsAfterTheLimit) {
  // Every record links to the next one, 10 sectors further on, far beyond the limit.
  WritePartitionSector(scene.diskB, 0, {{0, 0x05, 2000, 100000}});
  for (uint32_t i = 0; i < kMaxPartitionSectors + 5; ++i) {
    // Record 0 at 2000 links to 10, thus to 2010, record 1 to 2020, and so on. All records are
    // valid and lead forward, so nothing but the limit can end the walk.
    WritePartitionSector(scene.diskB, 2000 + 10 * i, {{0, 0x07, 5, 4}, {0, 0x05, 10 * (i + 1), 10}});
  }
  int count = 0;
  PartitionEntry* entries = ReadPartitionTable(disk, &count);
  ASSERT_NE(entries, nullptr);
  // The MBR counts towards the limit: with four entries per sector, one sector fewer is left for
  // extended records.
  EXPECT_EQ(count, 4 * kMaxPartitionSectors);
  MemFree(entries);
}

// ---- Names and the USB link of the Windows disks ----

class WinDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded before the disks are enumerated and linked, and paired with CfgMgrFree in TearDown,
    // which runs even if an assertion in this method fails.
    CfgMgrLoad();
    list.Enumerate();
    diskA = Find(scene.diskA);
    diskB = Find(scene.diskB);
    ASSERT_TRUE(diskA && diskB);
    // A disk is matched to its USB device through the device node, so these objects take the nodes
    // of the simulated devices that the two disks belong to.
    usbA.SetDevNode(scene.usbA->devInst);
    usbA.SetUsbAddress(3);
    usbB.SetDevNode(scene.usbB->devInst);
    usbB.SetUsbAddress(4);
  }
  void TearDown() override { CfgMgrFree(); }
  clNtDisk* Find(const clSimDisk* sim) {
    return static_cast<clNtDisk*>(list.FindByName(SimScene::DevicePath(sim).c_str()));
  }
  SimScene scene;
  clNtDiskList list;
  clNtDisk* diskA = nullptr;
  clNtDisk* diskB = nullptr;
  clUsbDevice usbA, usbB;
};

TEST_F(WinDisk, LinksOnceToTheUsbDeviceItHangsOn) {
  // Set beforehand so that the link can be seen to clear it.
  diskA->SetAnnounced(true);
  EXPECT_FALSE(diskA->AttachToParent(&usbB)) << "not below that device";
  usbA.SetUsbAddress(0);
  EXPECT_FALSE(diskA->AttachToParent(&usbA)) << "no address yet";
  usbA.SetUsbAddress(3);
  ASSERT_TRUE(diskA->AttachToParent(&usbA));
  EXPECT_EQ(diskA->GetUsbDevice(), &usbA);
  EXPECT_EQ(diskA->BusKind(), kBusUsb);
  EXPECT_FALSE(diskA->IsAnnounced()) << "reported again with its USB device";
  clUsbDevice second;
  // Same node as usbA and a usable address, which leaves the existing link as the reason for the
  // refusal.
  second.SetDevNode(scene.usbA->devInst);
  second.SetUsbAddress(5);
  EXPECT_FALSE(diskA->AttachToParent(&second)) << "linked at most once";

  TestLog log;
  TestDevice hub(&log, kKindUsbHub);
  hub.SetDevNode(scene.usbA->devInst);
  EXPECT_FALSE(diskB->AttachToParent(&hub)) << "only a USB device is a disk's parent";
  EXPECT_FALSE(diskB->AttachToParent(nullptr));
  EXPECT_FALSE(diskB->DetachFromParent(&usbB)) << "not its USB device";

  // Opens a handle for the next lines to count: closing for the wrong USB device must leave it at
  // 1, closing for the right one must bring it to 0.
  diskA->GetHandle();
  EXPECT_FALSE(diskA->CloseForParent(&usbB));
  EXPECT_EQ(scene.machine.OpenHandles(scene.diskA->Name()), 1);
  EXPECT_TRUE(diskA->CloseForParent(&usbA));
  EXPECT_EQ(scene.machine.OpenHandles(scene.diskA->Name()), 0);
  // Detaching clears the link and also flags the disk as removed.
  EXPECT_TRUE(diskA->DetachFromParent(&usbA));
  EXPECT_EQ(diskA->GetUsbDevice(), nullptr);
  EXPECT_TRUE(diskA->IsRemoved());
}

TEST_F(WinDisk, DiskWithoutDeviceNodeIsNeverLinked) {
  // Made directly instead of by the list, so it was never given a device node to compare.
  clNtDisk loose;
  EXPECT_FALSE(loose.LinkToUsbDevice(&usbA));
  EXPECT_FALSE(loose.LinkToUsbDevice(nullptr));
}

TEST_F(WinDisk, FriendlyNameFromTheDeviceNodeOrElseVendorAndProduct) {
  EXPECT_STREQ(diskA->GetFriendlyName(), "ACME USB DISK USB Device");
  // Changes the source after the first read; the second call must return the stored name.
  scene.diskA->node->friendlyName = "Changed";
  EXPECT_STREQ(diskA->GetFriendlyName(), "ACME USB DISK USB Device") << "kept once read";
  EXPECT_STREQ(diskA->GetDriverKey(), scene.diskA->node->driverKey.c_str());

  scene.diskB->node->friendlyName = "";
  EXPECT_STREQ(diskB->GetFriendlyName(), "ACME     USB DISK        ");
  scene.diskB->node->friendlyName = "Named Later";
  EXPECT_STREQ(diskB->GetFriendlyName(), "Named Later") << "the stand-in was not kept";
}

TEST(DiskList, ListOfTheRunningWindowsFamily) {
  {
    // The machine has to exist before NewDiskList, which picks the class by the running system.
    // The block ends its life before the next machine is built.
    clSimMachine machine;
    clDiskList* list = NewDiskList();
    ASSERT_NE(dynamic_cast<clNtDiskList*>(list), nullptr);
    EXPECT_EQ(list->Kind(), kKindDisk);
    EXPECT_STREQ(list->GetName(), "Disk List");
    // NewDiskList hands the list over to its caller, which deletes it while the machine still
    // exists.
    delete list;
  }
  // Both systems must get the same list class, and each pass builds a machine of its own.
  for (auto system : {clSimMachine::System::Windows98, clSimMachine::System::WindowsMe}) {
    clSimMachine machine(system);
    clDiskList* list = NewDiskList();
    EXPECT_NE(dynamic_cast<clW98DiskList*>(list), nullptr);
    EXPECT_STREQ(list->GetName(), "Disk List");
    delete list;
  }
}

}  // namespace
