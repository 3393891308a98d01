/*
 * Searches the function disks by the real disk they point to.
 */
#include "device/Clfunctiondisklist.h"

#include "device/Clfunctiondisk.h"

clFunctionDisk* clFunctionDiskList::FindEntryByDisk(const clDisk* disk) const {
  // A null disk would otherwise match an entry whose real disk is not set.
  if (!disk) return nullptr;
  for (clDevice* d = First(); d; d = d->Next()) {
    auto* entry = static_cast<clFunctionDisk*>(d);
    if (entry->RealDisk() == disk) return entry;
  }
  return nullptr;
}
