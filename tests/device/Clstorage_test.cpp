// Zero-filling sectors of a storage: chunking, memory pressure and write failures.
#include "device/Clstorage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/Devicefun.h"
#include "tests/device/Simscene.h"
#include "tests/simmachine/Clsimheaplimit.h"

namespace {

// A storage that records its writes; write number failAt (from 1) fails.
class RecordingStorage : public clStorage {
 public:
  uint32_t GetSectorSize() override { return sectorSize; }
  bool WriteSectors(uint64_t first, const void* buffer, uint32_t count) override {
    // Recorded before the outcome is decided, so a write that fails is listed as well.
    writes.push_back(std::to_string(first) + "+" + std::to_string(count));
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < static_cast<size_t>(count) * sectorSize; ++i) {
      if (bytes[i] != 0) allZero = false;
    }
    // The write has already been added, so the size is its number counted from 1. With failAt at 0
    // no write fails, as the size is at least 1 here.
    return static_cast<int>(writes.size()) != failAt;
  }
  uint32_t sectorSize = 512;
  int failAt = 0;
  // Turns false at the first non-zero byte and stays so; clearing the list of writes does not
  // reset it.
  bool allZero = true;
  std::vector<std::string> writes;
};

using Writes = std::vector<std::string>;

TEST(ZeroFill, WritesInChunksOfSixtyFour) {
  RecordingStorage s;
  EXPECT_TRUE(s.ZeroFill(1000, 130));
  // 130 sectors split into 64 + 64 and a rest of 2, each chunk starting where the last one ended.
  EXPECT_EQ(s.writes, (Writes{"1000+64", "1064+64", "1128+2"}));
  EXPECT_TRUE(s.allZero);

  s.writes.clear();
  EXPECT_TRUE(s.ZeroFill(5, 64));
  EXPECT_EQ(s.writes, (Writes{"5+64"}));
  s.writes.clear();
  // The first sector is 2^32, which would become 0 if the position were held in 32 bits.
  EXPECT_TRUE(s.ZeroFill(0x100000000ull, 3));
  EXPECT_EQ(s.writes, (Writes{"4294967296+3"}));
  s.writes.clear();
  EXPECT_TRUE(s.ZeroFill(5, 0));
  EXPECT_TRUE(s.writes.empty());
}

TEST(ZeroFill, StopsAtTheFirstFailedWrite) {
  RecordingStorage s;
  s.failAt = 2;
  EXPECT_FALSE(s.ZeroFill(0, 200));
  // The failed second write is the last one: the chunks at 128 and 192 are not tried.
  EXPECT_EQ(s.writes, (Writes{"0+64", "64+64"}));
}

TEST(ZeroFill, ShrinksItsChunkOneSectorAtATimeUnderMemoryPressure) {
  RecordingStorage s;
  // A block as large as the limit is refused, hence the extra byte: 5120 bytes pass and 5632 do
  // not.
  clSimHeapLimit limit(10 * 512 + 1);  // at most ten sectors at a time
  ASSERT_TRUE(limit.Active());
  EXPECT_TRUE(s.ZeroFill(0, 25));
  std::vector<size_t> expected;
  for (size_t chunk = 25; chunk > 10; --chunk) expected.push_back(chunk * 512);
  EXPECT_EQ(limit.refused, expected);
  // Refusals run from 25 sectors down to 11, then 10 fit. That chunk is kept for the remaining
  // writes, since no further refusal is recorded.
  EXPECT_EQ(s.writes, (Writes{"0+10", "10+10", "20+5"}));
  EXPECT_TRUE(s.allZero);
}

TEST(ZeroFill, WithoutMemoryNothingIsWritten) {
  RecordingStorage s;
  {
    // The inner scope ends the limit before the next part sets its own.
    clSimHeapLimit limit(512);  // not even one sector
    EXPECT_FALSE(s.ZeroFill(0, 3));
    EXPECT_EQ(limit.refused, (std::vector<size_t>{1536, 1024, 512}));
  }
  EXPECT_TRUE(s.writes.empty());
  s.sectorSize = 0;
  EXPECT_FALSE(s.ZeroFill(0, 3)) << "a storage without sectors has nothing to fill";
  // A chunk larger than the address space counts as memory that cannot be had; its size
  // must not wrap around 32 bits into a small block.
  s.sectorSize = 0x10000000;
  clSimHeapLimit limit(0x10000000);
  EXPECT_FALSE(s.ZeroFill(0, 1000));
  std::vector<size_t> expected;
  for (size_t chunk = 15; chunk >= 1; --chunk) expected.push_back(chunk * 0x10000000);
  EXPECT_EQ(limit.refused, expected);
  EXPECT_TRUE(s.writes.empty());
}

// Through a real handle of the simulated machine: the image holds zeros afterwards.
class HandleStorage : public clStorage {
 public:
  explicit HandleStorage(HANDLE h) : handle_(h) {}
  uint32_t GetSectorSize() override { return 512; }
  bool WriteSectors(uint64_t first, const void* buffer, uint32_t count) override {
    return WriteAtOffset(handle_, first * 512, buffer, count * 512);
  }

 private:
  // Borrowed: the test that opened the handle closes it.
  HANDLE handle_;
};

TEST(ZeroFill, ClearsTheSectorsOnTheDisk) {
  SimScene scene;
  std::vector<uint8_t> ones(512 * 200, 0xFF), back(512 * 200);
  ASSERT_TRUE(scene.diskB->WriteImage(0, ones.data(), static_cast<DWORD>(ones.size())));
  HANDLE h = OpenDevice(SimScene::DevicePath(scene.diskB).c_str());
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  HandleStorage s(h);
  EXPECT_TRUE(s.ZeroFill(10, 130));
  // Ten sectors fit in one chunk, so the single failing write is the whole fill. Sectors 150 to
  // 159 must keep their 0xFF.
  scene.diskB->faults.failWrites = 1;
  EXPECT_FALSE(s.ZeroFill(150, 10));
  CloseDevice(h);

  ASSERT_TRUE(scene.diskB->ReadImage(0, back.data(), static_cast<DWORD>(back.size())));
  for (size_t i = 0; i < back.size(); ++i) {
    // Sectors 10 to 139 are cleared, which is bytes 5120 to 71679. The bytes on either side show
    // that the fill kept to its range.
    const uint8_t expected = (i >= 10 * 512 && i < 140 * 512) ? 0 : 0xFF;
    ASSERT_EQ(back[i], expected) << "byte " << i;
  }
}

}  // namespace
