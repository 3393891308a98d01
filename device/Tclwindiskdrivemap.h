// The device map of the main program and the format program: USB tree, HIDs, disks and
// drive letters. It follows the volume broadcasts, which name letters by a unit mask:
// letters that come or go, media that come or go, and letters whose removal is asked
// (their drives close their handles, so that Windows can go on with the removal).
#pragma once

#include "device/Tclwindiskmap.h"

class TclWinDiskDriveMap : public TclWinDiskMap {
 public:
  // Appends the drive list of the running Windows family (NewDriveList).
  bool CreateLists() override;
  // With a drive list: the inherited event, then the volume masks (kind 1 letters,
  // kind 2 media). Without a drive list nothing happens, the inherited part included.
  void DeviceArrival(DWORD_PTR value, int kind) override;
  void DeviceRemoveComplete(DWORD_PTR value, int kind) override;
  void DeviceQueryRemove(DWORD_PTR value, int kind) override;
};
