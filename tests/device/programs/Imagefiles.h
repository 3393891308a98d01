// Helpers of the device test programs that serve a disk image the Linux side made and
// hand results back to it as files: an 8-bit argument widened for the image path, and
// whole files read and written as bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::wstring WidenArgument(const char* text) {
  std::wstring wide;
  for (; *text; ++text) wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  return wide;
}

inline bool ReadFileBytes(const char* path, std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  fclose(f);
  return true;
}

inline bool WriteFileBytes(const char* path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}
