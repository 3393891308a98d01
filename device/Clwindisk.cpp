/*
 * Names a disk from its device node and hangs it below its USB device, using the position of the
 * two nodes in the device tree.
 */
#include "device/Clwindisk.h"

#include "device/Cfgmgrfun.h"
#include "device/Clusbdevice.h"

const char* clWinDisk::GetFriendlyName() {
  if (const char* name = clDisk::GetFriendlyName()) return name;
  // The base class is asked again after the store, so a node without a name falls through to the
  // vendor and product text.
  SetFriendlyName(GetDevNodeFriendlyNameA(DevNode()));
  if (const char* name = clDisk::GetFriendlyName()) return name;
  return GetVendorProduct();
}

const char* clWinDisk::GetDriverKey() { return DevNodeDriverKey(); }

bool clWinDisk::AttachToParent(clDevice* candidate) {
  if (!candidate || candidate->Kind() != kKindUsbDevice) return false;
  auto* device = dynamic_cast<clUsbDevice*>(candidate);
  return device && LinkToUsbDevice(device);
}

bool clWinDisk::LinkToUsbDevice(clUsbDevice* device) {
  // A refusal changes nothing, so a device whose address is still 0 can be offered again later.
  if (!device || GetUsbDevice() || DevNode() == 0 || device->UsbAddress() == 0 ||
      !IsInDevNodeSubtree(device->DevNode(), DevNode())) {
    return false;
  }
  SetUsbDevice(device);
  SetBusKind(kBusUsb);
  SetAnnounced(false);
  return true;
}
