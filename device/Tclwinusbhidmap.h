// The device map with the HID devices beside the USB tree. A HID is safely removed
// through the USB device it hangs on.
#pragma once

#include "device/Tclwinusbmap.h"

class TclWinUsbHidMap : public TclWinUsbMap {
 public:
  // Appends a clWinHidList.
  bool CreateLists() override;
  // With a HID list: the USB classes, then the HID class; without one neither.
  void RegisterNotifications() override;
  // A HID: the safe removal of its USB device (false without one).
  bool SafeRemove(clDevice* device) override;
};
