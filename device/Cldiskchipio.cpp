/*
 * Looks up the SCSI channel through the owner disk on each call.
 */
#include "device/Cldiskchipio.h"

#include "device/Cldisk.h"

clScsi* clDiskChipIo::GetScsi() { return OwnerDisk() ? OwnerDisk()->GetScsi() : nullptr; }
