/*
 * An owner that is not a clNtDisk counts as no owner.
 */
#include "device/Clntata.h"

#include "device/Clntdisk.h"

clNtDisk* clNtAta::OwnerDisk() const { return dynamic_cast<clNtDisk*>(Owner()); }

HANDLE clNtAta::OwnerHandle() const {
  clNtDisk* disk = OwnerDisk();
  return disk ? disk->GetHandle() : INVALID_HANDLE_VALUE;
}
