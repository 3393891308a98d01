// A list of function disks (owned), each standing for one real disk of the device map.
// A derived list decides which real disks get an entry (AddDisk).
#pragma once

#include "device/Cldisklist.h"

class clDisk;
class clFunctionDisk;

class clFunctionDiskList : public clDiskList {
 public:
  // The entry made for the real disk, or none; none here.
  virtual clFunctionDisk* AddDisk(clDisk* disk) { return nullptr; }

  // The entry that stands for the real disk; none for a null disk.
  clFunctionDisk* FindEntryByDisk(const clDisk* disk) const;
};
