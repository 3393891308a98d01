#include "main/backup/Backupvolumeutil.h"

#include <cstdint>

#include "common/Memutil.h"
#include "main/backup/Clfilebackupapi.h"

namespace {

constexpr unsigned char kNtfsPartitionType = 7;
// FAT keeps last-write times in 2-second steps (100 ns units); exFAT's are as coarse
// on the drives that these disks are formatted with.
constexpr int64_t kCoarseTimeStep = 20000000;

int64_t TimeValue(const FILETIME& time) {
  return static_cast<int64_t>(Uint64FromHalves(time.dwHighDateTime, time.dwLowDateTime));
}

// "FAT", "FAT12", "FAT16", "FAT32" and "exFAT", in any letter case.
bool IsFatFamily(const char* name) {
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  if (upper(name[0]) == 'E' && upper(name[1]) == 'X') name += 2;
  return upper(name[0]) == 'F' && upper(name[1]) == 'A' && upper(name[2]) == 'T';
}

}  // namespace

clBackupVolume ReadBackupVolume(char letter, unsigned char partitionType) {
  clBackupVolume volume;
  char root[4] = {letter, ':', '\\', 0};
  char fileSystem[MAX_PATH + 1] = {};
  DWORD flags = 0;
  if (FileBackupApi.GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, &flags, fileSystem, MAX_PATH) &&
      fileSystem[0]) {
    volume.ExactTimes = !IsFatFamily(fileSystem);
    volume.KeepsAccessLists = (flags & FILE_PERSISTENT_ACLS) != 0;
  } else {
    volume.ExactTimes = volume.KeepsAccessLists = partitionType == kNtfsPartitionType;
  }
  return volume;
}

bool SameTimeOnVolume(const clBackupVolume& volume, const FILETIME& a, const FILETIME& b) {
  int64_t difference = TimeValue(a) - TimeValue(b);
  if (volume.ExactTimes) return difference == 0;
  return difference <= kCoarseTimeStep && difference >= -kCoarseTimeStep;
}
