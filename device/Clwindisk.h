// What the Windows disks of both families share: the display name and driver key read
// from the disk's device node, and the link to the USB device the disk hangs on.
#pragma once

#include "device/Cldisk.h"

class clWinDisk : public clDisk {
 public:
  // The cached friendly name; on first use the device node's friendly name is read and
  // kept. Without one the vendor and product text stands in, and is not kept.
  const char* GetFriendlyName() override;
  // The cached driver key, read from the device node on first use.
  const char* GetDriverKey() override;
  // A USB device goes to LinkToUsbDevice; any other device is not a disk's parent.
  bool AttachToParent(clDevice* candidate) override;

  // Links the disk to the USB device when its device node lies below the USB device's
  // node and the USB device has an address: bus kind USB, and announced again. A disk
  // is linked at most once. True when the link was made.
  virtual bool LinkToUsbDevice(clUsbDevice* device);
};
