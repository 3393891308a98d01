/*
 * Builds the letters first and then gives them their volume interface paths, since matching
 * searches the drives already in the list.
 */
#include "device/Clntdrivelist.h"

#include <new>

#include "common/Memutil.h"
#include "device/Clntdrive.h"
#include "device/Drivefun.h"
#include "device/Interfacefun.h"

clOrvuObject* clNtDriveList::NewItem() { return new (std::nothrow) clNtDrive(); }

void clNtDriveList::Enumerate() {
  clWinDriveList::Enumerate();
  MatchVolumeInterfaces();
}

void clNtDriveList::MatchVolumeInterfaces() {
  // The device node comes with each interface's own detail record (ForEachInterface).
  ForEachInterface(kVolumeInterfaceGuid, true, [this](char* path, DWORD devNode) {
    // A path some drive already has skips the target lookup. The callback must dispose of the
    // path: it is freed when no drive matches, else handed to the drive.
    clWinDrive* drive = FindByName(path) ? nullptr : FindByTarget(GetDosDeviceTarget(path));
    if (!drive) {
      MemFree(path);
      return;
    }
    drive->SetDevNode(devNode);
    drive->SetDevicePath(path);
  });
}
