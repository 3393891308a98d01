/*
 * Owns the single disk map and its timer, both created on demand and held in file-level pointers.
 * CreateDiskDriveMap must precede OpenDiskDriveMap, which returns false without a map. Creating
 * twice keeps the existing objects, and freeing twice does no harm because the pointers are reset.
 */
#include "device/Kelvoradiskmaputil.h"

#include <new>

#include "device/Tclwindiskdrivemap.h"
#include "ui/Timer.h"

namespace {

const unsigned kMapTimerInterval = 100;

TclWinDiskDriveMap* globalMap = nullptr;
TTimer* globalTimer = nullptr;

}  // namespace

TclWinDiskDriveMap* DiskDriveMap() { return globalMap; }

TTimer* DiskDriveMapTimer() { return globalTimer; }

bool CreateDiskDriveMap() {
  if (!globalMap) globalMap = new (std::nothrow) TclWinDiskDriveMap();
  // The timer is requested even when the map could not be allocated, so a false result may still
  // leave one of them to free.
  return CreateDiskDriveMapTimer() && globalMap;
}

bool CreateDiskDriveMapTimer() {
  if (!globalTimer) {
    globalTimer = new (std::nothrow) TTimer(nullptr);
    if (!globalTimer) return false;
    globalTimer->SetEnabled(false);
    globalTimer->SetInterval(kMapTimerInterval);
  }
  return true;
}

bool OpenDiskDriveMap() {
  if (!globalMap || !globalMap->Open()) return false;
  globalMap->Sync();
  return true;
}

void SyncDiskDriveMap() {
  if (globalMap) globalMap->Sync();
}

void FreeDiskDriveMapTimer() {
  if (!globalTimer) return;
  globalTimer->SetEnabled(false);
  globalTimer->SetOnTimer(nullptr);
  delete globalTimer;
  globalTimer = nullptr;
}

void FreeDiskDriveMap() {
  // The timer goes first, so its handler cannot run on a freed map.
  FreeDiskDriveMapTimer();
  delete globalMap;
  globalMap = nullptr;
}
