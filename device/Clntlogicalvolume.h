// One extent of an NT volume on a disk, as IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS reports
// it: the disk's number, and the extent's first byte and length on that disk. An NT
// drive owns one per extent of its volume as its child items.
#pragma once

#include <cstdint>

#include "common/Clorvuobject.h"

class clNtLogicalVolume : public clOrvuObject {
 public:
  uint32_t diskNumber = 0xFFFFFFFFu;
  uint64_t startingOffset = 0;  // bytes from the start of the disk
  uint64_t extentLength = 0;    // bytes
};
