/*
 * Adds the drive list behind the inherited lists and hands volume and media events to it as
 * drive-letter masks, once the inherited handling is done.
 */
#include "device/Tclwindiskdrivemap.h"

#include "device/Cldevicetree.h"
#include "device/Cldrivelist.h"

bool TclWinDiskDriveMap::CreateLists() {
  if (!TclWinDiskMap::CreateLists()) return false;
  clDriveList* list = NewDriveList();
  if (!list) return false;
  Tree()->AddList(list);
  return true;
}

void TclWinDiskDriveMap::DeviceArrival(DWORD_PTR value, int kind) {
  clDriveList* drives = DriveMapNode(Tree());
  if (!drives) return;
  TclWinDiskMap::DeviceArrival(value, kind);
  // The value is a unit mask with bit 0 for A:, so 0x18 names D: and E: in one event.
  if (kind == kEventVolume) drives->AddMask(static_cast<uint32_t>(value));
  if (kind == kEventMedia) drives->MediaArrivedMask(static_cast<uint32_t>(value));
}

void TclWinDiskDriveMap::DeviceRemoveComplete(DWORD_PTR value, int kind) {
  clDriveList* drives = DriveMapNode(Tree());
  if (!drives) return;
  TclWinDiskMap::DeviceRemoveComplete(value, kind);
  if (kind == kEventVolume) drives->RemoveMask(static_cast<uint32_t>(value));
  if (kind == kEventMedia) drives->MediaRemovedMask(static_cast<uint32_t>(value));
}

void TclWinDiskDriveMap::DeviceQueryRemove(DWORD_PTR value, int kind) {
  clDriveList* drives = DriveMapNode(Tree());
  if (!drives) return;
  TclWinDiskMap::DeviceQueryRemove(value, kind);
  // Letters and media share one path here, since either removal needs the handles of the named
  // drives closed.
  if (kind == kEventVolume || kind == kEventMedia) drives->CloseMask(static_cast<uint32_t>(value));
}
