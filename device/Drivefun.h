// The drive-letter functions of Windows (drive type, DOS-device target, free and total
// bytes), wrapped for the drive objects, and the letter rules they keep: letters are
// upper case, letter masks are 26-bit (bit 0 is A:, bit 25 is Z:) as GetLogicalDrives and
// the volume broadcasts give them, and the floppy letters A: and B: are never opened.
#pragma once

#include <windows.h>

#include <cstdint>

// Drive types: the GetDriveType codes; anything else is stored as kDriveOther.
enum : uint8_t {
  kDriveOther = 0,
  kDriveNoRootDir = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdrom = 5,
  kDriveRamDisk = 6,
};

// Every letter of a 26-bit mask, A: to Z:.
const uint32_t kAllLettersMask = (1u << 26) - 1;

// GetDriveTypeA of a root path ("X:\"): codes 1 to 6 as they are, anything else and a
// null path kDriveOther.
uint8_t GetDriveTypeCode(const char* rootPath);
// QueryDosDeviceA of a device name ("X:", or a volume's interface path without "\\?\"):
// the first target (\Device\HarddiskVolume1) in the shared scratch buffer, 260
// characters at most; null when there is none or for a null name. Copy it at once.
const char* GetDosDeviceTarget(const char* deviceName);
// GetDiskFreeSpaceExA of a root path: the total bytes and the total free bytes (not the
// bytes available to this user). False, with both 0, when the call fails (no medium).
bool GetDriveSpace(const char* rootPath, uint64_t* totalBytes, uint64_t* freeBytes);
// True for the floppy letters A: and B:.
bool IsFloppyLetter(char letter);
