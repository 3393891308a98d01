/*
 * Keeps the disk list in step with the record addresses that the disk driver reports. Each pass
 * requests a fresh copy of the driver's list, compares addresses and frees the copy. A record
 * address identifies a disk among the present ones.
 */
#include "device/Clw98disklist.h"

#include <new>

#include "common/Memutil.h"
#include "device/Aspifun.h"
#include "device/Clw98disk.h"
#include "device/Diskvxdfun.h"

clW98DiskList::~clW98DiskList() {
  CloseDiskVxd();
  FreeAspi();
}

clOrvuObject* clW98DiskList::NewItem() { return new (std::nothrow) clW98Disk(); }

void clW98DiskList::OnListChanged() { FreeAspi(); }

clW98Disk* clW98DiskList::FindByRecord(uint32_t address) const {
  for (clDevice* d = First(); d; d = d->Next()) {
    auto* disk = static_cast<clW98Disk*>(d);
    if (!disk->IsRemoved() && disk->RecordAddress() == address) return disk;
  }
  return nullptr;
}

void clW98DiskList::CheckAll() {
  uint8_t* list = ListVxdDisks();
  if (!list) return;
  for (clDevice* d = First(); d; d = d->Next()) {
    auto* disk = static_cast<clW98Disk*>(d);
    if (disk->IsRemoved() || VxdListHolds(list, disk->RecordAddress())) continue;
    disk->SetRemoved(1);
    SetChanged(true);
  }
  MemFree(list);
}

void clW98DiskList::Enumerate() {
  uint8_t* list = ListVxdDisks();
  if (!list) return;
  for (uint32_t i = 0; i < VxdListCount(list); ++i) {
    const uint32_t address = VxdListAddress(list, i);
    // Removed disks are not found here, so a record that appears again at an old address gets a
    // new disk.
    if (FindByRecord(address)) continue;
    auto* disk = static_cast<clW98Disk*>(AddNewDevice());
    if (!disk) break;
    // The order matters: the record is read through the address, and the geometry request needs
    // the disk number from the record. A disk whose record or geometry cannot be read stays in the
    // list.
    disk->SetRecordAddress(address);
    disk->ParseRecord();
    disk->ReadGeometry();
  }
  MemFree(list);
}

bool clW98DiskList::IsGone(clDevice* device) {
  if (!device || device->IsRemoved()) return true;
  uint8_t* list = ListVxdDisks();
  // Unlike CheckAll, a failed request here answers that the disk is gone, yet the disk is not
  // marked removed.
  if (!list) return true;
  if (!VxdListHolds(list, static_cast<clW98Disk*>(device)->RecordAddress())) device->SetRemoved(1);
  MemFree(list);
  return device->IsRemoved();
}
