// The formatter's sizing: which FAT type, reserved count, cluster size and FAT size a
// region gets, the regions it refuses, the boot sector prepared for it and the work it
// announces to the progress step. Nothing is written here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/Clstep.h"
#include "format/Cldriveformat.h"
#include "format/Cldriveformatverify.h"
#include "format/Fatbootutil.h"
#include "tests/format/Formattestdisks.h"

namespace {

struct SizingCase {
  uint64_t count;
  int result;
  uint8_t kind;
  uint32_t reserved, sectorsPerCluster, fatSectors;
  uint64_t clusters;
};

// Worked out by hand from the cluster-count bounds: a FAT16 has 4,096 to 65,524
// clusters (8 sectors each unless that leaves too few), a FAT32 at least 65,525, and
// each FAT holds an entry for every cluster.
const SizingCase kSizingCases[] = {
    {55, 3001, 0, 0, 0, 0, 0},                        // no room for the fixed areas
    {56, 3001, 0, 0, 0, 0, 0},                        // room, but too few clusters
    {4169, 3001, 0, 0, 0, 0, 0},                      // one cluster short at 1 sector each
    {4170, 0, 6, 8, 1, 17, 4096},                     // the smallest FAT16
    {16423, 0, 6, 8, 2, 32, 8159},
    {16424, 0, 6, 8, 2, 32, 8160},
    {32751, 0, 6, 8, 4, 32, 8161},
    {32752, 0, 6, 8, 4, 32, 8162},
    {32855, 0, 6, 8, 4, 32, 8187},                    // 8 sectors would leave 4,095
    {32856, 0, 6, 8, 8, 24, 4096},
    {65535, 0, 6, 8, 8, 32, 8178},                    // the largest TotSec16 region
    {65536, 0, 6, 8, 8, 32, 8179},                    // FAT32 would have 64,496 clusters
    {66580, 0, 6, 8, 8, 40, 8307},                    // FAT32 would have 65,524
    {66581, 0, 12, 32, 1, 512, 65525},                // the smallest FAT32
    {132103, 0, 12, 32, 1, 1016, 130039},
    {132104, 0, 12, 32, 1, 1016, 130040},             // 2 sectors would leave 65,524
    {132106, 0, 12, 32, 2, 512, 65525},
    {1000000, 0, 12, 32, 8, 976, 124752},
    {62914560, 0, 12, 32, 64, 7680, 982799},          // 30 GiB
    {267386719, 0, 12, 32, 64, 32640, 4176896},
    {267386720, 0, 12, 32, 128, 16384, 2088702},
    {0xFFFFFFFFull, 0, 12, 32, 128, 262144, 33550335},  // the largest 32-bit count
    {0x100000000ull, 3001, 0, 0, 0, 0, 0},            // TotSec32 cannot hold it
    {0x100000000ull + 1000000, 3001, 0, 0, 0, 0, 0},  // nor sized on its low 32 bits
    {0, 3001, 0, 0, 0, 0, 0},
};

class FatSizing : public ::testing::TestWithParam<SizingCase> {};

TEST_P(FatSizing, TypeReservedClusterAndFatSize) {
  const SizingCase& c = GetParam();
  MemoryDisk disk(c.count + 100);
  clDriveFormat format;
  format.SetTarget(&disk, 100, c.count);
  ASSERT_EQ(format.PrepareDriveFormat(), c.result);
  EXPECT_TRUE(disk.ops.empty()) << "preparing reads and writes nothing";
  if (c.result != 0) {
    EXPECT_EQ(format.Kind(), kFormatKindNone);
    EXPECT_EQ(format.RunDriveFormat(nullptr, 0), 3001);
    EXPECT_TRUE(disk.ops.empty());
    return;
  }
  EXPECT_EQ(format.Kind(), c.kind);
  EXPECT_EQ(format.ReservedSectors(), c.reserved);
  EXPECT_EQ(format.SectorsPerCluster(), c.sectorsPerCluster);
  EXPECT_EQ(format.FatSectors(), c.fatSectors);
  EXPECT_EQ(format.ClusterCount(), c.clusters);
  EXPECT_EQ(format.ClusterEnd(), c.clusters + 2);
  EXPECT_EQ(format.RootDirSectors(), c.kind == kFormatKindFat16 ? 32u : 0u);
  EXPECT_EQ(format.FreeSectors(), c.clusters * c.sectorsPerCluster);
  EXPECT_EQ(format.BadSectors(), 0u);
}

std::string SizingName(const ::testing::TestParamInfo<SizingCase>& info) {
  return "Sectors" + std::to_string(info.param.count);
}

INSTANTIATE_TEST_SUITE_P(Table, FatSizing, ::testing::ValuesIn(kSizingCases), SizingName);

// Every region the formatter takes gets a FAT type that readers recognise by its cluster
// count, FATs that hold every cluster, and clusters that end inside the region.
void ExpectSoundLayout(uint64_t count) {
  MemoryDisk disk(count);
  clDriveFormat format;
  format.SetTarget(&disk, 0, count);
  const int rc = format.PrepareDriveFormat();
  if (count < 4170) {
    ASSERT_EQ(rc, 3001) << count;
    return;
  }
  ASSERT_EQ(rc, 0) << count;
  const uint64_t r = format.ReservedSectors(), s = format.SectorsPerCluster(), f = format.FatSectors(),
                 d = format.RootDirSectors(), c = format.ClusterCount();
  ASSERT_TRUE(s == 1 || s == 2 || s == 4 || s == 8 || s == 16 || s == 32 || s == 64 || s == 128) << count;
  ASSERT_EQ(c, (count - r - 2 * f - d) / s) << count;
  if (count <= 66580) {
    ASSERT_EQ(format.Kind(), kFormatKindFat16) << count;
    ASSERT_GE(c, 4096u) << count;
    ASSERT_LE(c, 65524u) << count;
    ASSERT_GE(f, (c + 2) / 256 + 1) << count;
  } else {
    ASSERT_EQ(format.Kind(), kFormatKindFat32) << count;
    ASSERT_GE(c, 65525u) << count;
    ASSERT_GE(f, (c + 2) / 128 + 1) << count;
  }
}

TEST(FatSizingSweep, EveryCountUpToTwoSectorsPerClusterThenSamplesToTheTop) {
  for (uint64_t count = 1; count <= 140000; ++count) {
    ASSERT_NO_FATAL_FAILURE(ExpectSoundLayout(count));
  }
  // Around every change of the cluster size, then a spread up to 2^32 - 1.
  for (uint64_t edge : {263151ull, 525247ull, 10506255ull, 20991999ull, 41963487ull, 267386719ull}) {
    for (uint64_t count = edge - 300; count <= edge + 300; ++count) ASSERT_NO_FATAL_FAILURE(ExpectSoundLayout(count));
  }
  for (uint64_t count = 140001; count <= 0xFFFFFFFFull; count += count / 1000 + 7) {
    ASSERT_NO_FATAL_FAILURE(ExpectSoundLayout(count));
  }
}

TEST(FatSizingRefusals, NoDiskOrAStartBeyondThirtyTwoBits) {
  clDriveFormat none;
  EXPECT_EQ(none.PrepareDriveFormat(), 3001);
  EXPECT_EQ(none.PrepareFat32(), 3001);
  EXPECT_EQ(none.PrepareFat16(), 3001);
  EXPECT_EQ(none.RunDriveFormat(nullptr, 0), 3001);

  MemoryDisk disk(0x100100000ull);
  clDriveFormat format;
  format.SetTarget(&disk, 0x100000000ull, 1000000);  // HiddSec cannot hold the start
  EXPECT_EQ(format.PrepareDriveFormat(), 3001);
  EXPECT_EQ(format.PrepareFat32(), 3001);
  format.SetTarget(&disk, 0, 0x100000000ull + 60000);  // must not be sized as 60,000 sectors
  EXPECT_EQ(format.PrepareFat16(), 3001);
  EXPECT_EQ(format.RunDriveFormat(nullptr, 0), 3001);
  EXPECT_TRUE(disk.ops.empty());
}

TEST(FatSizingRefusals, AFailedPrepareLeavesNothingToFormat) {
  MemoryDisk disk(2000000);
  clDriveFormat format;
  format.SetTarget(&disk, 0, 1000000);
  ASSERT_EQ(format.PrepareDriveFormat(), 0);
  format.SetTarget(&disk, 0, 100);
  EXPECT_EQ(format.PrepareDriveFormat(), 3001);
  EXPECT_EQ(format.Kind(), kFormatKindNone);
  EXPECT_EQ(format.RunDriveFormat(nullptr, 0), 3001);
  EXPECT_TRUE(disk.ops.empty()) << "the FATs of the first sizing must not be written";
}

struct GeometryCase {
  const char* what;
  uint64_t count;
  uint32_t heads, sectorsPerTrack;
  uint16_t bootHeads, bootSectorsPerTrack;
};

// A disk without a geometry (0 heads or 0 sectors per track) gets the values of a region
// without a disk: readers refuse a boot sector with a zero geometry.
const GeometryCase kGeometryCases[] = {
    {"FAT32 disk geometry", 1000000, 16, 32, 16, 32},
    {"FAT32 no heads", 1000000, 0, 32, 255, 32},
    {"FAT32 no sectors per track", 1000000, 16, 0, 16, 63},
    {"FAT32 no geometry", 1000000, 0, 0, 255, 63},
    {"FAT16 disk geometry", 65535, 64, 32, 64, 32},
    {"FAT16 no geometry", 65535, 0, 0, 255, 63},
};

class BootGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(BootGeometry, FromTheDiskOrTheDefaults) {
  const GeometryCase& c = GetParam();
  MemoryDisk disk(c.count + 63, c.heads, c.sectorsPerTrack);
  clDriveFormat format;
  format.SetTarget(&disk, 63, c.count);
  ASSERT_EQ(format.PrepareDriveFormat(), 0);
  FatBpb bpb;
  memcpy(&bpb, format.BootSector(), sizeof(bpb));
  EXPECT_EQ(bpb.numHeads, c.bootHeads);
  EXPECT_EQ(bpb.secPerTrk, c.bootSectorsPerTrack);
  EXPECT_EQ(bpb.hiddSec, 63u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BootGeometry, ::testing::ValuesIn(kGeometryCases));

TEST(BootRecord, TotalSectorsOfFat16InSixteenOrThirtyTwoBits) {
  struct {
    uint64_t count;
    uint16_t totSec16;
    uint32_t totSec32;
  } cases[] = {{65535, 65535, 0}, {65536, 0, 65536}, {66580, 0, 66580}, {20000, 20000, 0}};
  for (const auto& c : cases) {
    MemoryDisk disk(c.count);
    clDriveFormat format;
    format.SetTarget(&disk, 0, c.count);
    ASSERT_EQ(format.PrepareDriveFormat(), 0) << c.count;
    ASSERT_EQ(format.Kind(), kFormatKindFat16) << c.count;
    Fat16BootSector boot;
    memcpy(&boot, format.BootSector(), 512);
    EXPECT_EQ(boot.bpb.totSec16, c.totSec16) << c.count;
    EXPECT_EQ(boot.bpb.totSec32, c.totSec32) << c.count;
    EXPECT_EQ(std::string(boot.tail.filSysType, 8), "FAT16   ");
    EXPECT_EQ(std::string(boot.tail.volLab, 11), "NO NAME    ");
  }
}

TEST(BootRecord, PresetReservedCount) {
  MemoryDisk disk(1000000);
  clDriveFormat format;
  format.SetTarget(&disk, 0, 1000000);
  format.SetReservedSectors(64);
  ASSERT_EQ(format.PrepareDriveFormat(), 0);
  EXPECT_EQ(format.ReservedSectors(), 64u);
  EXPECT_EQ(format.ClusterToSector(2), 64u + 2 * format.FatSectors());
  format.SetTarget(&disk, 0, 60000);
  ASSERT_EQ(format.PrepareDriveFormat(), 0);
  EXPECT_EQ(format.ReservedSectors(), 64u);
  EXPECT_EQ(format.Kind(), kFormatKindFat16);
}

// The work announced: FAT32 both FATs, the root cluster and three boot sectors; FAT16
// both FATs, 32 root-directory sectors and the boot sector; the verify, in the main
// count, the clusters 3 to C + 1.
TEST(StepTotals, FormatInTheStepCountVerifyInTheMainCount) {
  struct {
    uint64_t count;
    bool verify;
    uint64_t stepTotal, mainTotal;
  } cases[] = {
      {1000000, false, 1005056, 0},
      {1000000, true, 1005056, 124751ull * 8 * 512},
      {65535, false, (2 * 32 + 32 + 1) * 512, 0},
      {65535, true, (2 * 32 + 32 + 1) * 512, 0},  // FAT16 regions are never verified
      {66000, true, (2 * 40 + 32 + 1) * 512, 0},  // nor FAT16 regions above 65,535 sectors
  };
  for (const auto& c : cases) {
    MemoryDisk disk(c.count);
    clStep step;
    clDriveFormatVerify format;
    format.SetStep(&step);
    format.SetTarget(&disk, 0, c.count);
    format.SetVerify(c.verify);
    ASSERT_EQ(format.PrepareDriveFormat(), 0);
    EXPECT_EQ(step.StepTotal, c.stepTotal) << c.count;
    EXPECT_EQ(step.Total, c.mainTotal) << c.count;
    EXPECT_EQ(format.CurrentVerifyCluster(), 0u);
  }
}

TEST(StepTotals, FreeSpaceOfTheLargestFat16AndAMillionSectors) {
  MemoryDisk disk(1000000);
  clDriveFormat format;
  format.SetTarget(&disk, 0, 65535);
  ASSERT_EQ(format.PrepareDriveFormat(), 0);
  EXPECT_EQ(format.FreeSectors() * 512, 33497088u);
  format.SetTarget(&disk, 0, 1000000);
  ASSERT_EQ(format.PrepareDriveFormat(), 0);
  EXPECT_EQ(format.ClusterToSector(2), 1984u);
  ASSERT_EQ(format.RunDriveFormat(nullptr, 0), 0);
  EXPECT_EQ(format.FreeSectors() * 512, 510980096u);
  EXPECT_EQ(format.BadSectors(), 0u);
}

}  // namespace
