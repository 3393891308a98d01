/*
 * Supplies zero-filled heap blocks and two growing scratch buffers, and builds text copies and
 * code page conversions on the heap blocks. Both scratch buffers are served by Acquire, which
 * clears or replaces the block on each request, so pointers from earlier requests go stale. The
 * rest are small helpers for byte order, blanks and checksums that keep no state.
 */
#include "common/Memutil.h"

#include "common/Clsystemapi.h"

#include <cstring>
#include <cwchar>

void* MemAllocZero(size_t size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }

void MemFree(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

namespace {

// Acquire keeps the two fields in step: capacity is 0 exactly when block is null.
struct ScratchBuffer {
  unsigned char* block = nullptr;
  size_t capacity = 0;
};

ScratchBuffer scratchA;
ScratchBuffer scratchW;

// The old block is freed before a larger one is requested, so growing does not carry contents
// over, and a failure leaves an empty buffer that a later call can fill. A block that is large
// enough is reused with only its first n bytes cleared; older text may remain behind them.
void* Acquire(ScratchBuffer& buffer, size_t n) {
  if (buffer.capacity < n) {
    MemFree(buffer.block);
    buffer.block = nullptr;
    buffer.capacity = 0;
    // The next multiple of 256 that is strictly greater than n; a request so large
    // that it would wrap around is refused like one the heap cannot meet.
    if (n > SIZE_MAX - 256) return nullptr;
    // 255 gives 256, and 256 gives 512, so a new block has at least one zero byte after the n
    // requested ones.
    size_t size = (n / 256 + 1) * 256;
    buffer.block = static_cast<unsigned char*>(MemAllocZero(size));
    if (!buffer.block) return nullptr;
    buffer.capacity = size;
    return buffer.block;
  }
  memset(buffer.block, 0, n);
  return buffer.block;
}

bool Holds(const ScratchBuffer& buffer, const void* p) {
  auto* byte = static_cast<const unsigned char*>(p);
  // The bound is the capacity, not the size last requested, so a pointer into leftover text also
  // counts as inside.
  return buffer.block && byte >= buffer.block && byte < buffer.block + buffer.capacity;
}

// A character without an 8-bit form turns into the default character or, through the
// code page's best-fit table, into a look-alike ('\u0103' into 'a'); either would name
// another file. An exact copy is one that converts back to the same text.
bool ConvertsBack(const char* ansi, const wchar_t* text) {
  int length = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
  // Both lengths include the terminator. A copy that differs in length is refused before memory is
  // spent on the comparison.
  if (length <= 0 || static_cast<size_t>(length) != wcslen(text) + 1) return false;
  auto* back = static_cast<wchar_t*>(MemAllocZero(length * sizeof(wchar_t)));
  if (!back) return false;
  bool same = MultiByteToWideChar(CP_ACP, 0, ansi, -1, back, length) == length && wcscmp(back, text) == 0;
  MemFree(back);
  return same;
}

char* ToAnsi(const wchar_t* text, bool exact) {
  if (!text) return nullptr;
  // With -1 as the length the terminator is counted too, so even an empty text needs one byte.
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return nullptr;
  auto* copy = static_cast<char*>(MemAllocZero(size));
  if (!copy) return nullptr;
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, copy, size, nullptr, nullptr) != size ||
      (exact && !ConvertsBack(copy, text))) {
    MemFree(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace

void* GetScratchBuffer(size_t n) { return Acquire(scratchA, n); }

void* GetScratchBufferW(size_t n) {
  if (n == 0) return nullptr;
  return Acquire(scratchW, n);
}

bool IsInScratchBuffer(const void* p) { return Holds(scratchA, p); }
bool IsInScratchBufferW(const void* p) { return Holds(scratchW, p); }

uint32_t SwapBytes32(uint32_t value) {
  // 0x11223344 becomes 0x44332211: the outer bytes move by 24 bits, the inner ones by 8 under a
  // mask.
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

char* StrDup(const char* text) {
  if (!text) return nullptr;
  size_t size = strlen(text) + 1;
  auto* copy = static_cast<char*>(MemAllocZero(size));
  if (copy) memcpy(copy, text, size);
  return copy;
}

wchar_t* WStrDup(const wchar_t* text) {
  if (!text) return nullptr;
  size_t size = (wcslen(text) + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(MemAllocZero(size));
  if (copy) memcpy(copy, text, size);
  return copy;
}

size_t TrimmedLength(const char* text) {
  if (!text) return 0;
  size_t end = 0;
  for (size_t i = 0; text[i]; ++i) {
    // Inner blanks count, because end moves past each later non-blank: "ab c  " gives 4.
    if (text[i] != ' ') end = i + 1;
  }
  return end;
}

void CopyBlanksToUnderscores(char* dest, const char* source, size_t n) {
  for (size_t i = 0; i < n; ++i) dest[i] = source[i] == ' ' ? '_' : source[i];
}

int8_t ByteSum8(const void* bytes, size_t n) {
  auto* p = static_cast<const unsigned char*>(bytes);
  unsigned sum = 0;
  for (size_t i = 0; i < n; ++i) sum += p[i];
  // Only the low 8 bits remain: 0xFF + 0x02 = 0x101 gives 1, and a sum of 0x80 gives -128.
  return static_cast<int8_t>(static_cast<uint8_t>(sum));
}

DWORD TickCount() { return SystemApi.GetTickCount(); }

char* WideToAnsiDup(const wchar_t* text) { return ToAnsi(text, false); }

char* WideToAnsiDupExact(const wchar_t* text) { return ToAnsi(text, true); }
