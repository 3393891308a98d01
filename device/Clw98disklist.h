// The disks of Windows 98 and ME: one clW98Disk per record address in the list of the
// maker's disk driver ORVUDISK. The list loads the driver with its first request and
// unloads it when it is destroyed; ASPI is released whenever a disk is added or deleted
// and when the list goes, so that the next SCSI command binds it afresh.
//
// A disk whose record address is no longer listed is marked removed; a list request that
// fails changes nothing, so that a driver that does not answer never makes every disk
// disappear.
#pragma once

#include <cstdint>

#include "device/Cldisklist.h"

class clW98Disk;

class clW98DiskList : public clDiskList {
 public:
  // Closes and unloads the driver and releases ASPI before the disks are deleted.
  ~clW98DiskList() override;
  clOrvuObject* NewItem() override;
  // ASPI is bound afresh after every change of the disk set.
  void OnListChanged() override;
  // Every present disk whose record is no longer listed is marked removed, and the list
  // changed; nothing changes when the list cannot be read.
  void CheckAll() override;
  // A new disk for every listed record that no present disk holds, in list order: its
  // record address, then its record and geometry.
  void Enumerate() override;
  // True for null or a removed disk and when the driver's list cannot be read; otherwise
  // the disk is marked removed when its record is not listed.
  bool IsGone(clDevice* device) override;

  // The present disk of the record address, or null.
  clW98Disk* FindByRecord(uint32_t address) const;
};
