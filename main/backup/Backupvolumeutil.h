// What the backup engine needs to know of the file system of a backup drive: whether it
// keeps file times exactly (NTFS) or in steps of up to 2 seconds (FAT, exFAT), and
// whether it keeps access lists. Asked once per run, through the file-call table.
#pragma once

#include <windows.h>

struct clBackupVolume {
  // Last-write times compare exactly; otherwise within 2 seconds.
  bool ExactTimes = false;
  // Access lists on files and folders are kept (FILE_PERSISTENT_ACLS).
  bool KeepsAccessLists = false;
};

// The file system of drive letter's volume by its name and flags. FAT and exFAT keep
// coarse times; every other named file system exact ones. When the system cannot tell,
// the partition type decides: 7 (NTFS) exact times and access lists, others neither.
clBackupVolume ReadBackupVolume(char letter, unsigned char partitionType);

// Equal last-write times on that volume.
bool SameTimeOnVolume(const clBackupVolume& volume, const FILETIME& a, const FILETIME& b);
