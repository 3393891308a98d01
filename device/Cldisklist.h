// The disks of the PC (kind 1). The NT family's list enumerates the disk interfaces,
// the Windows 98 and ME list the records of the maker's disk driver; the product-disk
// lists derive from them as well.
#pragma once

#include "device/Cldevicelist.h"

class clDiskList : public clDeviceList {
 public:
  clDiskList() { SetKind(kKindDisk); }
  const char* GetName() override { return "Disk List"; }
};

// The disk list of the running Windows family: a clNtDiskList on the NT family, a
// clW98DiskList otherwise; null when it cannot be made.
clDiskList* NewDiskList();
