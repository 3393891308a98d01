// The ATA channel of an NT disk: its requests go out on the owner disk's handle, which
// the disk opens on demand. Without an owner every request fails.
#pragma once

#include <windows.h>

#include "device/Clata.h"

class clNtDisk;

class clNtAta : public clAta {
 protected:
  // The disk that owns the channel, or null.
  clNtDisk* OwnerDisk() const;
  // The owner disk's handle, or INVALID_HANDLE_VALUE.
  HANDLE OwnerHandle() const;
};
