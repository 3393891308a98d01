#include "common/Memutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/Clsystemapi.h"

namespace {

TEST(MemAllocZero, GivesZeroedBlocksAndFreeTakesNull) {
  auto* block = static_cast<unsigned char*>(MemAllocZero(4096));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0) << i;
  EXPECT_GE(HeapSize(GetProcessHeap(), 0, block), 4096u);
  MemFree(block);
  MemFree(nullptr);
}

TEST(ScratchBuffer, GrowsToTheNextMultipleOf256AndZeroesWhatIsAskedFor) {
  // Earlier tests of the program may have grown the buffer: a request that cannot be met
  // gives it up, so that the sizes below start from nothing.
  ASSERT_EQ(GetScratchBuffer(SIZE_MAX - 200), nullptr);
  auto* first = static_cast<unsigned char*>(GetScratchBuffer(2048));
  ASSERT_NE(first, nullptr);
  // 2048 becomes 2304: the whole block is the buffer's, and nothing after it.
  EXPECT_TRUE(IsInScratchBuffer(first + 2303));
  EXPECT_FALSE(IsInScratchBuffer(first + 2304));
  EXPECT_FALSE(IsInScratchBufferW(first));
  memset(first, 0xAA, 2304);

  auto* again = static_cast<unsigned char*>(GetScratchBuffer(100));
  EXPECT_EQ(again, first);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(again[i], 0) << i;
  EXPECT_EQ(again[100], 0xAA);  // only the asked-for bytes are zeroed
  EXPECT_EQ(GetScratchBuffer(2304), first);  // the whole capacity, still no growth

  auto* larger = static_cast<unsigned char*>(GetScratchBuffer(2305));
  ASSERT_NE(larger, nullptr);
  EXPECT_TRUE(IsInScratchBuffer(larger + 2559));
  EXPECT_FALSE(IsInScratchBuffer(larger + 2560));
  for (int i = 0; i < 2560; ++i) ASSERT_EQ(larger[i], 0) << i;
}

TEST(ScratchBuffer, ARequestThatCannotBeMetLosesTheBufferAndTheNextOneWorks) {
  auto* old = static_cast<char*>(GetScratchBuffer(64));
  ASSERT_NE(old, nullptr);
  // Rounded up, this size would wrap around to a block of 0 bytes.
  EXPECT_EQ(GetScratchBuffer(SIZE_MAX - 200), nullptr);
  EXPECT_FALSE(IsInScratchBuffer(old));
  auto* fresh = static_cast<char*>(GetScratchBuffer(64));
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(IsInScratchBuffer(fresh + 255));
}

TEST(ScratchBuffer, WIsASecondBufferAndRefusesZero) {
  EXPECT_EQ(GetScratchBufferW(0), nullptr);
  auto* a = static_cast<char*>(GetScratchBuffer(16));
  auto* w = static_cast<char*>(GetScratchBufferW(16));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_NE(a, w);
  strcpy(a, "kept");
  GetScratchBufferW(2048);
  EXPECT_STREQ(a, "kept");
  EXPECT_TRUE(IsInScratchBufferW(GetScratchBufferW(8)));
}

TEST(SmallFunctions, SwapBytesAndByteSum) {
  EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
  EXPECT_EQ(SwapBytes32(0xFF000001u), 0x010000FFu);

  unsigned char block[512] = {};
  block[0] = 0x40;
  block[511] = 0xC0;  // 0x40 + 0xC0 = 0x100: sums to 0, the ATA checksum rule
  EXPECT_EQ(ByteSum8(block, 512), 0);
  block[511] = 0x40;
  EXPECT_EQ(ByteSum8(block, 512), static_cast<int8_t>(0x80));
  EXPECT_EQ(ByteSum8(block, 511), 0x40);
  EXPECT_EQ(ByteSum8(block, 0), 0);
}

TEST(SmallFunctions, TrimmedLength) {
  struct Case {
    const char* text;
    size_t length;
  } cases[] = {
      {nullptr, 0}, {"", 0}, {"   ", 0}, {"a   ", 1}, {"ab c ", 4}, {" a", 2}, {"abc", 3}, {"a\tb\t", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimmedLength(c.text), c.length) << (c.text ? c.text : "(null)");
}

TEST(SmallFunctions, CopyBlanksToUnderscoresCopiesExactlyN) {
  char dest[16];
  memset(dest, 'x', sizeof(dest));
  CopyBlanksToUnderscores(dest, "JM 20339 Disk  ", 9);
  EXPECT_EQ(std::string(dest, 10), "JM_20339_x");
}

TEST(SmallFunctions, StrDupCopiesIntoItsOwnBlock) {
  // Ours, not shlwapi's StrDupA (whose copies are not for MemFree).
  EXPECT_NE(reinterpret_cast<void*>(&StrDup), reinterpret_cast<void*>(&StrDupA));
  EXPECT_EQ(StrDup(nullptr), nullptr);
  EXPECT_EQ(WStrDup(nullptr), nullptr);
  const char* text = "Kelvora";
  char* copy = StrDup(text);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, text);
  EXPECT_STREQ(copy, text);
  MemFree(copy);
  wchar_t* wide = WStrDup(L"\u00c4rger");
  ASSERT_NE(wide, nullptr);
  EXPECT_STREQ(wide, L"\u00c4rger");
  MemFree(wide);
  char* empty = StrDup("");
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  MemFree(empty);
}

DWORD WINAPI Tick() { return 0xFFFFFFF0u; }

TEST(SmallFunctions, TickCountComesFromTheSystemTable) {
  clScopedOverride<decltype(SystemApi.GetTickCount)> tick(SystemApi.GetTickCount, &Tick);
  EXPECT_EQ(TickCount(), 0xFFFFFFF0u);
}

TEST(WideToAnsiDup, ConvertsAndTheExactFormRefusesLossyTexts) {
  ASSERT_EQ(GetACP(), 1252u) << "the cases below are written for the Western code page";
  EXPECT_EQ(WideToAnsiDup(nullptr), nullptr);
  EXPECT_EQ(WideToAnsiDupExact(nullptr), nullptr);

  // In the code page: both give the same bytes.
  char* plain = WideToAnsiDup(L"C:\\\u00c4rger\\x.txt");
  char* exact = WideToAnsiDupExact(L"C:\\\u00c4rger\\x.txt");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(exact, nullptr);
  EXPECT_STREQ(plain, "C:\\\xc4rger\\x.txt");
  EXPECT_STREQ(exact, plain);
  MemFree(plain);
  MemFree(exact);

  // U+0102 has no 8-bit form here: best fit makes it 'A', which names another file;
  // U+4E2D becomes '?', a wildcard. The exact form refuses both.
  const wchar_t* lossy[] = {L"\u0102BC.txt", L"x\u4e2d.txt"};
  for (const wchar_t* text : lossy) {
    char* converted = WideToAnsiDup(text);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(strlen(converted), wcslen(text));
    MemFree(converted);
    EXPECT_EQ(WideToAnsiDupExact(text), nullptr);
  }
}

}  // namespace
