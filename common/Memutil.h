// Raw memory and short-lived texts handed between functions.
//
// Heap blocks: every C-style string or raw buffer that a function returns for its
// caller to keep comes from MemAllocZero and is released by the receiver with MemFree.
//
// Scratch buffers: two process-wide byte buffers, A (GetScratchBuffer) and W
// (GetScratchBufferW). Size, time, version and path texts (8-bit and UTF-16) are
// returned in buffer A, formatted UTF-16 message texts in buffer W. A text returned in
// a scratch buffer is valid only until the next call that uses the same buffer: copy it
// at once. The buffers grow and are never released. All callers run on the GUI thread.
//
// A function that copies or formats an argument into a scratch buffer must first copy
// the argument when it may itself lie in that buffer (IsInScratchBuffer): asking for
// the buffer zeroes it, and a larger request moves it.
#pragma once

#include <windows.h>
// shlwapi names its own StrDup (a macro for StrDupA, whose copies live in LocalAlloc
// memory). It is included here once and its macro removed, so that StrDup below is the
// one meant wherever this header is seen, whichever header comes later.
#include <shlwapi.h>
#undef StrDup

#include <cstddef>
#include <cstdint>

// A zero-filled block of exactly size bytes from the process heap, or null.
void* MemAllocZero(size_t size);
// Releases a block of MemAllocZero; null is accepted.
void MemFree(void* block);

// Buffer A with at least n zero bytes at its start, or null when it cannot be had (the
// old contents are then gone).
void* GetScratchBuffer(size_t n);
// The same for buffer W; null for n = 0.
void* GetScratchBufferW(size_t n);
// True when p points into the current block of buffer A (resp. W).
bool IsInScratchBuffer(const void* p);
bool IsInScratchBufferW(const void* p);

// The four bytes of value in reverse order (big-endian fields of SCSI replies).
uint32_t SwapBytes32(uint32_t value);
// The 64-bit value of two 32-bit halves, the high one first (file sizes and times,
// 64-bit offsets and fields that the system hands over in two DWORDs).
inline uint64_t Uint64FromHalves(uint32_t high, uint32_t low) { return (static_cast<uint64_t>(high) << 32) | low; }
// A MemAllocZero copy of text with its terminator; null for null or out of memory.
char* StrDup(const char* text);
wchar_t* WStrDup(const wchar_t* text);  // the same for UTF-16
// Length of text without its trailing blanks (character 32); 0 for null.
size_t TrimmedLength(const char* text);
// Copies exactly n characters, each blank turned into an underscore; no terminator.
void CopyBlanksToUnderscores(char* dest, const char* source, size_t n);
// Sum of n bytes modulo 256 as a signed 8-bit value (the ATA checksum rule: 0).
int8_t ByteSum8(const void* bytes, size_t n);
// The system's millisecond tick count.
DWORD TickCount();
// A MemAllocZero copy of text in the ANSI code page, or null when it cannot be
// converted or memory is short. Characters without an 8-bit form become the code
// page's default character ('?').
char* WideToAnsiDup(const wchar_t* text);
// The same, but null also when the copy does not convert back to the same text (a
// character without an exact 8-bit form). For paths handed to operations that must not
// reach another file, or read '?' as a wildcard.
char* WideToAnsiDupExact(const wchar_t* text);
