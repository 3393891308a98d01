// The disks of the PC (kind 1). The NT family's list enumerates the disk interfaces; the
// product-disk lists derive from it as well.
#pragma once

#include "device/Cldevicelist.h"

class clDiskList : public clDeviceList {
 public:
  clDiskList() { SetKind(kKindDisk); }
  const char* GetName() override { return "Disk List"; }
};

// The disk list of the running Windows family; null when it cannot be made. On the NT
// family a clNtDiskList; Windows 98 and ME have no disk list in this library, and get
// null.
clDiskList* NewDiskList();
