// The formatter at work on a disk in memory: the order of its reads, writes and
// verifies, what it writes into the FATs, the root directory and FSInfo, the root search
// past clusters that cannot be written, the verify, the cancel and the progress counts.
// The images it writes are checked by fsck.fat and mtools in oracles.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/Clstep.h"
#include "format/Cldriveformat.h"
#include "format/Cldriveformatverify.h"
#include "format/Fatbootutil.h"
#include "tests/format/Formattestdisks.h"
#include "tests/simmachine/Clsimheaplimit.h"

namespace {

using Ops = std::vector<MemoryDisk::Op>;

// A step that sets the cancel flag, as the format dialog does, once a count reaches a
// given amount of work.
class CancellingStep : public clStep {
 public:
  // A threshold left at 0 is off, so a test that sets neither runs to its end.
  uint64_t cancelAtStepDone = 0, cancelAtDone = 0;
  void OnUpdate() override {
    if ((cancelAtStepDone && StepDone >= cancelAtStepDone) || (cancelAtDone && Done >= cancelAtDone)) Cancel = true;
  }
};

// The zeroing writes of count sectors from first on, 64 sectors at most each.
void AddZeroing(Ops& ops, uint64_t first, uint64_t count) {
  // The last step subtracts only what remains, so the unsigned count ends at 0 instead of
  // wrapping. A count of 975 gives 15 writes of 64 sectors and one of 15.
  for (; count > 0; first += 64, count -= count < 64 ? count : 64) {
    ops.push_back({'W', first, static_cast<uint32_t>(count < 64 ? count : 64)});
  }
}

// A 1,000,000-sector FAT32 region at sector 2048: R 32, F 976, S 8, cluster 2 at 1984.
struct Fat32Region {
  // The data area starts at R + 2 * F = 32 + 1952 = 1984, which leaves (1000000 - 1984) / 8 =
  // 124752 clusters, the number the later tests count with.
  static constexpr uint64_t kStart = 2048, kCount = 1000000;
  static constexpr uint32_t R = 32, F = 976, S = 8;
  MemoryDisk disk{kStart + kCount + 100};
  CancellingStep step;
  // Declared after the disk and the step it is given pointers to, so it is destroyed before them.
  clDriveFormatVerify format;

  Fat32Region() {
    format.SetStep(&step);
    format.SetTarget(&disk, kStart, kCount);
  }
  // Cluster numbers begin at 2, hence n - 2. Cluster 3 lies at 2048 + 1984 + 8 = 4040.
  static uint64_t ClusterSector(uint32_t n) { return kStart + R + 2 * F + uint64_t(n - 2) * S; }
  // The bad sector is inside the cluster, not at its start, so the cluster has to count as
  // unwritable when only part of it fails.
  void FailWrites(uint32_t cluster) { disk.badWrites.insert(ClusterSector(cluster) + 3); }
  // The bad sector is the cluster's last, so a verify that covered less than all 8 sectors would
  // miss it.
  void FailVerify(uint32_t cluster) { disk.badVerifies.insert(ClusterSector(cluster) + S - 1); }
  // The entry of a cluster in FAT 1 or FAT 2 (0 or 1) as the disk holds it.
  uint32_t Entry(int fat, uint32_t cluster) const {
    // A FAT sector holds 128 entries of 4 bytes. Cluster 130 is in the second sector of the FAT,
    // at byte 8.
    return disk.Dword(kStart + R + fat * F + cluster / 128, (cluster % 128) * 4);
  }
};

// Compares the whole operation log, so an extra, missing or reordered transfer fails the test as
// surely as a wrong sector does.
TEST(DriveFormatFat32, WritesTheLayoutInOrderAndNothingElse) {
  Fat32Region t;
  const uint64_t a = Fat32Region::kStart, R = Fat32Region::R, F = Fat32Region::F;
  ASSERT_EQ(t.format.PrepareDriveFormat(), 0);
  ASSERT_EQ(t.format.RunDriveFormat(nullptr, 0x12345678), 0);

  Ops expected = {{'W', a, 1}, {'W', a + R, 1}, {'W', a + R + F, 1}};  // the old boot sector first
  // The first sector of each FAT is already written with its reserved entries, so the zeroing
  // starts one sector later and covers F - 1 = 975 sectors.
  AddZeroing(expected, a + R + 1, F - 1);
  AddZeroing(expected, a + R + F + 1, F - 1);
  expected.push_back({'W', a + 1984, 8});                                           // root directory
  // The root's end-of-chain entry is added only after its cluster was written: FAT 1's first
  // sector is read back, changed, and stored in both FATs.
  expected.insert(expected.end(), {{'R', a + R, 1}, {'W', a + R, 1}, {'W', a + R + F, 1}});  // its entry
  // The boot sector and its copy at sector 6 come after the FATs and the root, so a format that
  // stops earlier leaves no valid boot sector. FSInfo in sector 1 is last.
  expected.insert(expected.end(), {{'W', a, 1}, {'W', a + 6, 1}, {'R', a + 1, 1}, {'W', a + 1, 1}});
  EXPECT_EQ(t.disk.ops, expected);
  // Sectors written twice, such as the boot sector and the first sector of each FAT, count once
  // here.
  EXPECT_EQ(t.disk.WrittenCount(), 2 * F + 8 + 3) << "both FATs, the root cluster, sectors 0, 1 and 6";

  for (int fat = 0; fat < 2; ++fat) {
    EXPECT_EQ(t.Entry(fat, 0), 0x0FFFFFF8u);
    EXPECT_EQ(t.Entry(fat, 1), 0xFFFFFFFFu);
    EXPECT_EQ(t.Entry(fat, 2), 0x0FFFFFFFu);
    EXPECT_EQ(t.Entry(fat, 3), 0u);
  }
  const SectorBytes boot = t.disk.Sector(a);
  EXPECT_EQ(boot, t.disk.Sector(a + 6));
  EXPECT_EQ(memcmp(boot.data(), t.format.BootSector(), 512), 0);
  Fat32BootSector b;
  memcpy(&b, boot.data(), 512);
  EXPECT_EQ(b.rootClus, 2u);
  EXPECT_EQ(b.tail.volId, 0x12345678u);
  EXPECT_EQ(std::string(b.tail.volLab, 11), "NO NAME    ");
  EXPECT_EQ(b.signature[0], 0x55);
  EXPECT_EQ(b.signature[1], 0xAA);

  // FSInfo is built whole over a sector full of old bytes.
  SectorBytes fsInfo = {};
  memcpy(fsInfo.data(), "RRaA", 4);
  memcpy(fsInfo.data() + 484, "rrAa", 4);
  // The free cluster count and the next free cluster, 4 bytes each, are all ones, which FAT32
  // defines as unknown.
  memset(fsInfo.data() + 488, 0xFF, 8);
  fsInfo[510] = 0x55;
  fsInfo[511] = 0xAA;
  EXPECT_EQ(t.disk.Sector(a + 1), fsInfo);

  EXPECT_EQ(t.step.StepDone, t.step.StepTotal);
  // The step counts bytes: 2 * 976 + 8 + 3 = 1963 sectors of 512 bytes. The early clearing of the
  // boot sector and the second writes of the FAT sectors add nothing.
  EXPECT_EQ(t.step.StepTotal, 1005056u);
  EXPECT_EQ(t.disk.closes, 1) << "the disk's handles are closed when the format ends";
}

TEST(DriveFormatFat16, WritesTheLayoutInOrderAndNothingElse) {
  MemoryDisk disk(70000);
  clStep step;
  clDriveFormat format;
  format.SetStep(&step);
  format.SetTarget(&disk, 63, 65535);
  ASSERT_EQ(format.PrepareDriveFormat(), 0);
  ASSERT_EQ(format.RunDriveFormat("BACKUP     ", 7), 0);
  // Relative to sector 63, the FATs are at 8 and 40 with 32 sectors each, and the root directory
  // is at 72, also with 32 sectors.
  Ops expected = {{'W', 63, 1}, {'W', 63 + 8, 1}, {'W', 63 + 40, 1}};
  AddZeroing(expected, 63 + 9, 31);
  AddZeroing(expected, 63 + 41, 31);
  // The root's first sector holds the label and is written by itself, then its other 31 are
  // zeroed. The new boot sector is last, with no backup copy and no FSInfo.
  expected.insert(expected.end(), {{'W', 63 + 72, 1}, {'W', 63 + 73, 31}, {'W', 63, 1}});
  EXPECT_EQ(disk.ops, expected);
  EXPECT_EQ(disk.WrittenCount(), 2 * 32 + 32 + 1u);
  // Two 16-bit entries read as one little-endian value: entry 0 is 0xFFF8 and entry 1 is 0xFFFF.
  EXPECT_EQ(disk.Dword(63 + 8, 0), 0xFFFFFFF8u);
  EXPECT_EQ(disk.Dword(63 + 40, 0), 0xFFFFFFF8u);
  const SectorBytes root = disk.Sector(63 + 72);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(root.data()), 11), "BACKUP     ");
  EXPECT_EQ(root[11], 0x08);
  // The bytes are unsigned, so the sum is 0 only if each is 0. Byte 32 is the start of the second
  // directory entry, which must be empty.
  EXPECT_EQ(root[12] + root[31] + root[32], 0);
  Fat16BootSector b;
  memcpy(&b, disk.Sector(63).data(), 512);
  EXPECT_EQ(std::string(b.tail.volLab, 11), "BACKUP     ");
  EXPECT_EQ(b.bpb.jump[0], 0xEB);
  // The short jump goes 0x3C bytes past its own 2, to offset 62, where the boot code of a FAT16
  // sector begins.
  EXPECT_EQ(b.bpb.jump[1], 0x3C);
  EXPECT_EQ(step.StepDone, step.StepTotal);
}

TEST(DriveFormatFat32, RootDirectoryGoesPastClustersThatCannotBeWritten) {
  Fat32Region t;
  t.FailWrites(2);
  t.FailWrites(3);
  ASSERT_EQ(t.format.PrepareDriveFormat(), 0);
  ASSERT_EQ(t.format.RunDriveFormat("BACKUP     ", 0), 0);
  EXPECT_EQ(t.format.RootCluster(), 4u);
  for (int fat = 0; fat < 2; ++fat) {
    EXPECT_EQ(t.Entry(fat, 2), kFat32BadCluster);
    EXPECT_EQ(t.Entry(fat, 3), kFat32BadCluster);
    EXPECT_EQ(t.Entry(fat, 4), kFat32EndOfChain);
  }
  Fat32BootSector b;
  memcpy(&b, t.disk.Sector(Fat32Region::kStart).data(), 512);
  EXPECT_EQ(b.rootClus, 4u);
  const SectorBytes root = t.disk.Sector(Fat32Region::ClusterSector(4));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(root.data()), 11), "BACKUP     ");
  EXPECT_EQ(t.format.BadSectors(), 16u);
  // Clusters 2 and 3 are bad and cluster 4 holds the root, so three clusters are not free.
  EXPECT_EQ(t.format.FreeSectors(), (124752u - 3) * 8);
}

TEST(DriveFormatFat32, CancelWhileWritingTheRootMarksNothingBad) {
  Fat32Region t;
  // Every FAT sector zeroed: the next piece of work is the root cluster.
  t.step.cancelAtStepDone = 1024 + 2 * (Fat32Region::F - 1) * 512 + 1;
  ASSERT_EQ(t.format.PrepareDriveFormat(), 0);
  EXPECT_EQ(t.format.RunDriveFormat(nullptr, 0), 3006);
  // The FATs account for 1952 * 512 = 999424 bytes and the threshold is one more, so the flag
  // cannot rise before work on the root cluster is counted.
  EXPECT_EQ(t.disk.ops.back(), (MemoryDisk::Op{'W', Fat32Region::ClusterSector(2), 8}));
  // A write ended by the cancel must not be taken for a failing cluster, so the entry stays free
  // in both FATs.
  EXPECT_EQ(t.Entry(0, 2), 0u);
  EXPECT_EQ(t.Entry(1, 2), 0u);
  EXPECT_EQ(t.format.BadSectors(), 0u);
  EXPECT_EQ(t.disk.Sector(Fat32Region::kStart), SectorBytes{}) << "the old boot sector cleared, no new one";
  EXPECT_EQ(t.disk.closes, 1);
}

struct VerifyCase {
  const char* what;
  std::vector<uint32_t> unwritable, failingVerify;
  // The root cluster expected once the search has passed the unwritable ones.
  uint32_t root;
};

const VerifyCase kVerifyCases[] = {
    {"TwoBadClusters", {}, {5, 9}, 2},
    {"RootMovedPastCluster2", {2}, {5}, 3},
    // A verify failure in the root's cluster would mark it bad over its end of chain.
    {"RootClusterNotVerified", {2}, {3}, 3},
};

class DriveFormatVerify : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(DriveFormatVerify, MarksFailingClustersInBothFatsAndSkipsTheRoot) {
  const VerifyCase& c = GetParam();
  Fat32Region t;
  for (uint32_t n : c.unwritable) t.FailWrites(n);
  for (uint32_t n : c.failingVerify) t.FailVerify(n);
  t.format.SetVerify(true);
  ASSERT_EQ(t.format.PrepareDriveFormat(), 0);
  ASSERT_EQ(t.format.RunDriveFormat(nullptr, 0), 0);
  const uint64_t clusters = 124752, end = clusters + 2;
  ASSERT_EQ(t.format.RootCluster(), c.root);
  EXPECT_EQ(t.format.CurrentVerifyCluster(), end);

  Ops verifies, expected;
  for (const auto& op : t.disk.ops) {
    if (op.kind == 'V') verifies.push_back(op);
  }
  // The verify starts just above the root, since the clusters below it were already marked bad by
  // the root search.
  for (uint32_t n = c.root + 1; n < end; ++n) expected.push_back({'V', Fat32Region::ClusterSector(n), 8});
  EXPECT_EQ(verifies, expected) << "every cluster above the root, once, in order";

  uint32_t bad = 0;
  for (uint32_t n = 2; n < end && bad < 10; ++n) {
    // A failing verify set on the root's own cluster is not expected to show, because that cluster
    // is never verified.
    const bool shouldBeBad = std::count(c.unwritable.begin(), c.unwritable.end(), n) ||
                             (n != c.root && std::count(c.failingVerify.begin(), c.failingVerify.end(), n));
    const uint32_t want = n == c.root ? kFat32EndOfChain : shouldBeBad ? kFat32BadCluster : 0;
    ASSERT_EQ(t.Entry(0, n), want) << "cluster " << n;
    ASSERT_EQ(t.Entry(1, n), want) << "cluster " << n;
    bad += shouldBeBad;
  }
  const uint32_t badClusters = static_cast<uint32_t>(c.unwritable.size()) +
                               static_cast<uint32_t>(std::count_if(c.failingVerify.begin(), c.failingVerify.end(),
                                                                   [&](uint32_t n) { return n != c.root; }));
  EXPECT_EQ(t.format.BadSectors(), badClusters * 8u);
  // The root takes one cluster besides the bad ones. With clusters 5 and 9 bad, (124752 - 1 - 2) *
  // 8 = 997992 sectors are free.
  EXPECT_EQ(t.format.FreeSectors(), (clusters - 1 - badClusters) * 8);
  EXPECT_EQ(t.step.Done, t.step.Total) << "the verify's progress ends at 100 %";
}

// GoogleTest allows only letters, digits and underscores in these names and needs them unique, so
// a new case must keep to that in its what field.
INSTANTIATE_TEST_SUITE_P(Cases, DriveFormatVerify, ::testing::ValuesIn(kVerifyCases),
                         [](const ::testing::TestParamInfo<VerifyCase>& info) { return info.param.what; });

TEST(DriveFormatVerifyCancel, StopsBeforeTheNextClusterAndKeepsItsNumber) {
  Fat32Region t;
  t.format.SetVerify(true);
  t.step.cancelAtDone = 10 * 8 * 512;  // clusters 3 to 12 counted: 12 is not verified
  ASSERT_EQ(t.format.PrepareDriveFormat(), 0);
  EXPECT_EQ(t.format.RunDriveFormat(nullptr, 0), 3006);
  EXPECT_EQ(t.format.CurrentVerifyCluster(), 12u);
  int verifies = 0;
  for (const auto& op : t.disk.ops) verifies += op.kind == 'V';
  // Progress is counted before a cluster is verified, so the cancel at cluster 12 leaves clusters
  // 3 to 11 verified, which is nine.
  EXPECT_EQ(verifies, 9);
  EXPECT_EQ(t.disk.ops.back(), (MemoryDisk::Op{'V', Fat32Region::ClusterSector(11), 8}));
}

TEST(DriveFormatVerifyCancel, QuickFormatAndFat16VerifyNothing) {
  for (uint64_t count : {1000000ull, 65535ull}) {
    MemoryDisk disk(count);
    clStep step;
    clDriveFormatVerify format;
    format.SetStep(&step);
    format.SetTarget(&disk, 0, count);
    // Verify is off for the FAT32 size and on for the FAT16 size, where the request must have no
    // effect.
    format.SetVerify(count == 65535);
    ASSERT_EQ(format.PrepareDriveFormat(), 0);
    ASSERT_EQ(format.RunDriveFormat(nullptr, 0), 0);
    for (const auto& op : disk.ops) ASSERT_NE(op.kind, 'V') << count;
    EXPECT_EQ(format.CurrentVerifyCluster(), 0u);
    EXPECT_EQ(step.Done + step.Total, 0u);
  }
}

TEST(DriveFormatMemory, BuffersThatCannotBeHadGive3002AndWriteNothing) {
  for (size_t limit : {512u, 32768u}) {
    MemoryDisk disk(1000000);
    clDriveFormat format;
    format.SetTarget(&disk, 0, 1000000);
    // Kept outside the limited scope, so that the checks and their messages run after the heap
    // limit has ended.
    int prepared, ran;
    {
      clSimHeapLimit heap(limit);
      ASSERT_TRUE(heap.Active());
      prepared = format.PrepareDriveFormat();
      // Formatting is tried only after a successful prepare; -1 stands for not run.
      ran = prepared == 0 ? format.RunDriveFormat(nullptr, 0) : -1;
    }
    if (limit == 512) {
      EXPECT_EQ(prepared, 3002) << "the boot sector";
    } else {
      EXPECT_EQ(prepared, 0);
      EXPECT_EQ(ran, 3002) << "the work buffer";
    }
    // The work buffer is obtained before the first write, so running out of memory leaves even the
    // old boot sector in place.
    EXPECT_TRUE(disk.ops.empty());
  }
}

TEST(DriveFormatCodes, WrongKindAndNoPrepare) {
  MemoryDisk disk(1000000);
  clDriveFormatVerify format;
  format.SetTarget(&disk, 0, 1000000);
  EXPECT_EQ(format.RunDriveFormat(nullptr, 0), 3001) << "not prepared";
  // The FAT-specific methods check the prepared state themselves, so calling them directly does
  // not get past it.
  EXPECT_EQ(format.FormatFat32(nullptr, 0), 3001);
  ASSERT_EQ(format.PrepareDriveFormat(), 0);
  EXPECT_EQ(format.FormatFat16(nullptr, 0), 3001) << "prepared for FAT32";
  EXPECT_TRUE(disk.ops.empty());
}

}  // namespace
