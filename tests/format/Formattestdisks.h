// Disks for the formatter's tests.
//
// MemoryDisk keeps the sectors written in memory; a sector never written reads as a
// pattern of its own number, so a test sees which sectors a format left alone. It logs
// every read, write and verify and fails those that touch a sector of its bad sets.
//
// ImageDisk is a region stand-in on an image file: the file is the disk, its sectors
// are read and written at their offsets, and a verify succeeds for every sector inside
// the file.
#pragma once

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/Fileutil.h"
#include "device/Cldisk.h"

using SectorBytes = std::array<uint8_t, 512>;

class MemoryDisk : public clDisk {
 public:
  struct Op {
    char kind;  // 'R', 'W' or 'V'
    uint64_t first;
    uint32_t count;
    bool operator==(const Op& o) const { return kind == o.kind && first == o.first && count == o.count; }
  };

  explicit MemoryDisk(uint64_t sectors, uint32_t heads = 255, uint32_t sectorsPerTrack = 63) {
    SetSectorCount(sectors);
    SetGeometry(0, heads, sectorsPerTrack, 512);
  }

  static SectorBytes Pattern(uint64_t sector) {
    SectorBytes b;
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(sector * 131 + i * 7 + 0x5A);
    return b;
  }

  SectorBytes Sector(uint64_t n) const {
    auto it = written_.find(n);
    return it == written_.end() ? Pattern(n) : it->second;
  }
  bool WasWritten(uint64_t n) const { return written_.count(n) != 0; }
  size_t WrittenCount() const { return written_.size(); }
  uint32_t Dword(uint64_t sector, size_t offset) const {
    uint32_t v;
    memcpy(&v, Sector(sector).data() + offset, 4);
    return v;
  }

  bool ReadDiskSectors(uint64_t first, void* buffer, uint32_t count) override {
    ops.push_back({'R', first, count});
    if (Touches(badReads, first, count) || first + count > SectorCount()) return false;
    for (uint32_t i = 0; i < count; ++i) {
      memcpy(static_cast<uint8_t*>(buffer) + i * 512, Sector(first + i).data(), 512);
    }
    return true;
  }
  bool WriteDiskSectors(uint64_t first, const void* buffer, uint32_t count) override {
    ops.push_back({'W', first, count});
    if (Touches(badWrites, first, count) || first + count > SectorCount()) return false;
    for (uint32_t i = 0; i < count; ++i) {
      memcpy(written_[first + i].data(), static_cast<const uint8_t*>(buffer) + i * 512, 512);
    }
    return true;
  }
  bool VerifySectors(uint64_t first, uint32_t count) override {
    ops.push_back({'V', first, count});
    return !Touches(badVerifies, first, count) && first + count <= SectorCount();
  }
  void CloseHandles() override { ++closes; }

  std::vector<Op> ops;
  std::set<uint64_t> badReads, badWrites, badVerifies;
  int closes = 0;

 private:
  static bool Touches(const std::set<uint64_t>& bad, uint64_t first, uint32_t count) {
    auto it = bad.lower_bound(first);
    return it != bad.end() && *it < first + count;
  }
  std::map<uint64_t, SectorBytes> written_;
};

class ImageDisk : public clDisk {
 public:
  explicit ImageDisk(const std::wstring& path) {
    file_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    SetSectorCount(GetFileSize64(file_) / 512);
  }
  ~ImageDisk() override { CloseFileHandle(file_); }
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
  void SetDiskGeometry(uint32_t heads, uint32_t sectorsPerTrack) { SetGeometry(0, heads, sectorsPerTrack, 512); }

  bool ReadDiskSectors(uint64_t first, void* buffer, uint32_t count) override {
    return Transfer(first, buffer, count, false);
  }
  bool WriteDiskSectors(uint64_t first, const void* buffer, uint32_t count) override {
    return Transfer(first, const_cast<void*>(buffer), count, true);
  }
  bool VerifySectors(uint64_t first, uint32_t count) override { return first + count <= SectorCount(); }

 private:
  bool Transfer(uint64_t first, void* buffer, uint32_t count, bool write) {
    if (first + count > SectorCount()) return false;
    OVERLAPPED at = {};
    const uint64_t offset = first * 512;
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    const BOOL ok = write ? WriteFile(file_, buffer, count * 512, &done, &at)
                          : ReadFile(file_, buffer, count * 512, &done, &at);
    return ok && done == count * 512;
  }
  HANDLE file_ = INVALID_HANDLE_VALUE;
};
