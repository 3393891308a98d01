// The device map with the disks beside the USB tree and the HIDs. A disk is safely
// removed through the USB device it hangs on; an internal disk has none and cannot be.
#pragma once

#include "device/Tclwinusbhidmap.h"

class TclWinDiskMap : public TclWinUsbHidMap {
 public:
  // Appends the disk list of the running Windows family (NewDiskList).
  bool CreateLists() override;
  // The inherited notifications, then on the NT family the disk interface class.
  void RegisterNotifications() override;
  // A disk: the safe removal of its USB device (false without one).
  bool SafeRemove(clDevice* device) override;
};
