/*
 * Turns sizes, versions, durations and system error codes into text. The Format functions print
 * into the caller's buffer, bounded by FormatInto, and return the length written. ByteSizeText,
 * SecondsText and VersionText print into the shared scratch buffer instead, so use or copy their
 * result before the buffer is asked for again. GetSystemErrorTextW returns a block of its own.
 */
#include "common/Textutil.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "common/Clsystemapi.h"
#include "common/Memutil.h"
#include "common/Sysapiutil.h"

namespace {

// Texts written into scratch buffer A ask it for this many bytes.
const size_t kScratchTextBytes = 2048;

size_t Length(const char* text) { return strlen(text); }
size_t Length(const wchar_t* text) { return wcslen(text); }

// print is msvcrt's own _vsnwprintf or _vsnprintf (declared by the C headers as the
// plain imports, not MinGW's C99 replacements): it leaves the text unterminated and
// returns -1 when the text is cut.
template <class C>
size_t FormatInto(int(__cdecl* print)(C*, size_t, const C*, va_list), C* dest, size_t capacity,
                  const C* format, va_list args) {
  if (capacity == 0) return 0;
  // capacity counts characters, and the last is kept for the terminator written below. With
  // capacity 4, "abcdef" is cut to "abc"; print returns -1, so the length 3 is measured.
  int written = print(dest, capacity - 1, format, args);
  dest[capacity - 1] = 0;
  return written < 0 ? Length(dest) : static_cast<size_t>(written);
}

}  // namespace

size_t VFormatTextW(wchar_t* dest, size_t capacity, const wchar_t* format, va_list args) {
  return FormatInto(_vsnwprintf, dest, capacity, format, args);
}

size_t FormatTextW(wchar_t* dest, size_t capacity, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  size_t written = VFormatTextW(dest, capacity, format, args);
  va_end(args);
  return written;
}

size_t VFormatTextA(char* dest, size_t capacity, const char* format, va_list args) {
  return FormatInto(_vsnprintf, dest, capacity, format, args);
}

size_t FormatTextA(char* dest, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  size_t written = VFormatTextA(dest, capacity, format, args);
  va_end(args);
  return written;
}

size_t FormatByteSize(wchar_t* dest, size_t capacity, uint64_t value) {
  const uint64_t kilo = 1024, mega = kilo * 1024, giga = mega * 1024;
  if (value == 0) return FormatTextW(dest, capacity, L"0");
  // Units are tested from the largest down, before rounding: 1536 gives "1.50K", and 1048575, one
  // byte short of a megabyte, gives "1024.00K".
  if (value >= giga) return FormatTextW(dest, capacity, L"%.2fG", static_cast<double>(value) / giga);
  if (value >= mega) return FormatTextW(dest, capacity, L"%.2fM", static_cast<double>(value) / mega);
  if (value >= kilo) return FormatTextW(dest, capacity, L"%.2fK", static_cast<double>(value) / kilo);
  return FormatTextW(dest, capacity, L"%.I64u", value);
}

// dest must hold kVersionTextSize characters. The decimal digits are split in pairs from the
// right: 1205 gives "12.05" and 10203 gives "1.02.03".
size_t FormatVersion(char* dest, unsigned version) {
  if (version < 10000) {
    return FormatTextA(dest, kVersionTextSize, "%i.%02i", static_cast<int>(version / 100),
                       static_cast<int>(version % 100));
  }
  return FormatTextA(dest, kVersionTextSize, "%i.%02i.%02i", static_cast<int>(version / 10000),
                     static_cast<int>(version % 10000 / 100), static_cast<int>(version % 100));
}

const wchar_t* ByteSizeText(uint64_t value) {
  auto* text = static_cast<wchar_t*>(GetScratchBuffer(kScratchTextBytes));
  if (!text) return nullptr;
  FormatByteSize(text, kScratchTextBytes / sizeof(wchar_t), value);
  return text;
}

const char* SecondsText(float seconds) {
  auto* text = static_cast<char*>(GetScratchBuffer(kScratchTextBytes));
  if (!text) return nullptr;
  int s = 0;  // also for NaN
  // The cap comes before the cast, since converting a float too large for int is undefined.
  // Negative values stay 0, fractions are dropped: 3725.9 gives "01:02:05".
  if (seconds >= 86400.0f) {
    s = 86400;
  } else if (seconds > 0.0f) {
    s = static_cast<int>(seconds);
  }
  int hours = s / 3600;
  FormatTextA(text, kScratchTextBytes, "%02d:%02d:%02d", hours, s / 60 - 60 * hours, s % 60);
  return text;
}

const char* VersionText(unsigned version) {
  auto* text = static_cast<char*>(GetScratchBuffer(kScratchTextBytes));
  if (!text) return nullptr;
  FormatVersion(text, version);
  return text;
}

// The caller owns the result and releases it with MemFree; null means that no text was found or
// memory ran out.
wchar_t* GetSystemErrorTextW(DWORD code) {
  // Remote Access error codes ask the RAS function first; if that fails, its block is freed and
  // the system message is tried.
  if (code >= 600 && code <= 801) {
    const DWORD kRasChars = 512;
    auto* text = static_cast<wchar_t*>(MemAllocZero(kRasChars * sizeof(wchar_t)));
    if (text && SystemApi.RasGetErrorStringW(code, text, kRasChars) == 0) return text;
    MemFree(text);
  }
  wchar_t* system = nullptr;
  // The function allocates the buffer itself and stores its address in system, hence the cast.
  // Inserts are ignored because no arguments are passed.
  DWORD length = ApiFormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                                       FORMAT_MESSAGE_FROM_SYSTEM,
                                   nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   reinterpret_cast<LPWSTR>(&system), 0, nullptr);
  if (!system) return nullptr;
  wchar_t* text = nullptr;
  if (length) {
    // Copied so that both paths return a MemAllocZero block, while the system's buffer needs
    // LocalFree. The extra zeroed character terminates the text.
    text = static_cast<wchar_t*>(MemAllocZero((length + 1) * sizeof(wchar_t)));
    if (text) memcpy(text, system, length * sizeof(wchar_t));
  }
  LocalFree(system);
  return text;
}
