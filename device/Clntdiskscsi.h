// The SCSI channel of an NT disk: its pass-through requests go out on the disk's own
// handle, opened on demand. The channel's owner is the disk.
#pragma once

#include "device/Clntscsi.h"

class clNtDiskScsi : public clNtScsi {
 public:
  // The owner disk's handle; none without an owner.
  HANDLE GetHandle() override;
  // Reads the disk's SCSI address (IOCTL_SCSI_GET_ADDRESS) into the channel; on failure
  // the address keeps its value. True when it was read.
  bool ReadAddress();
};
