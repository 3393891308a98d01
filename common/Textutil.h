// Text formatting with Microsoft's printf rules, and the short texts of sizes, times,
// versions and system errors.
//
// The message texts of the suite are written for Microsoft's printf: in the UTF-16
// functions "%s" takes a UTF-16 string and "%C" an 8-bit character (in the 8-bit
// functions "%s" an 8-bit string and "%S" a UTF-16 one), and "%I64u" a 64-bit number.
// MinGW's own C99 printf, which C++ code gets by default, reads "%s" in a UTF-16 format
// as an 8-bit string. Every formatting of the suite goes through the functions below,
// which call the C runtime's own (msvcrt) _vsnwprintf and _vsnprintf.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Formats into dest of capacity characters, terminator included: the result is cut to
// capacity - 1 characters and always terminated (nothing is written for capacity 0).
// Returns the number of characters written without the terminator.
size_t FormatTextW(wchar_t* dest, size_t capacity, const wchar_t* format, ...);
size_t VFormatTextW(wchar_t* dest, size_t capacity, const wchar_t* format, va_list args);
size_t FormatTextA(char* dest, size_t capacity, const char* format, ...);
size_t VFormatTextA(char* dest, size_t capacity, const char* format, va_list args);

// Byte count as text, binary units with two decimals: "0", "1023", "1.00K", "1024.00K",
// "5.00G". Writes at most capacity characters, terminator included; returns the number
// of characters written.
size_t FormatByteSize(wchar_t* dest, size_t capacity, uint64_t value);
// Room that FormatVersion needs, terminator included ("429496.72.95").
const size_t kVersionTextSize = 16;
// Version number as text: below 10000 "%i.%02i" (215 -> "2.15"), from 10000 on
// "%i.%02i.%02i" (20021 -> "2.00.21"). dest holds kVersionTextSize characters.
size_t FormatVersion(char* dest, unsigned version);

// These return their text in scratch buffer A (common/Memutil.h), valid until its next
// use, or null when the buffer cannot be had.
// UTF-16 text of FormatByteSize.
const wchar_t* ByteSizeText(uint64_t value);
// "%02d:%02d:%02d" of whole seconds, clamped to 0..86400 ("24:00:00").
const char* SecondsText(float seconds);
// 8-bit text of FormatVersion.
const char* VersionText(unsigned version);

// The system's text of an error code (remote access texts for 600 to 801), with the
// line end that the system puts after it, in a MemAllocZero block that the caller
// frees with MemFree; null when the system has no text.
wchar_t* GetSystemErrorTextW(DWORD code);
