// The product disks beside the device map's disk list: one entry (a clKelvoraDisk) for
// every USB disk of the map behind the product's bridge chip. The owner offers every
// disk that arrives (AddDisk) and deletes the entry when its disk goes (Delete).
//
// A disk is admitted when its bus kind is USB, its USB device has the product's ids and
// carries no present HID of the map's HID list, its chip identifies as a JM20335,
// JM20337, JM20338 or JM20339, and it has no entry yet. The chip commands run inside
// AddDisk; the real disk's handles are closed again afterwards.
#pragma once

#include "device/Clfunctiondisklist.h"

class clDeviceList;
class clHid;

class clKelvoraDiskList : public clFunctionDiskList {
 public:
  // Deletes the entries.
  ~clKelvoraDiskList() override = default;

  clFunctionDisk* AddDisk(clDisk* disk) override;

  // The HID list whose HIDs keep a disk out: the global device map's, or null.
  virtual clDeviceList* GetHidList();
};

// For a USB disk: the first present HID of the list that hangs on the disk's USB device;
// else none.
clHid* FindHidOfDisk(clDeviceList* hidList, clDisk* disk);
