// A bridge chip reached through the SCSI channel of the disk it sits on (the owner
// disk). Without an owner disk it has no channel, and every command fails.
#pragma once

#include "device/Clchipio.h"

class clScsi;

class clDiskChipIo : public clChipIo {
 public:
  // The owner disk's SCSI channel, or null.
  virtual clScsi* GetScsi();
};
