// The process-wide device map of the main program and the format program, and its
// 100 ms timer. The main window's page list creates both, opens the map, assigns the
// map's handlers and the timer's handler (which disables the timer, synchronises the
// map, polls the one-touch buttons and enables it again) and frees both when it goes.
#pragma once

class TclWinDiskDriveMap;
class TTimer;

// The global map and timer; null until created.
TclWinDiskDriveMap* DiskDriveMap();
TTimer* DiskDriveMapTimer();

// A new map (replacing none), then CreateDiskDriveMapTimer; true when both exist.
bool CreateDiskDriveMap();
// A timer without owner, disabled, interval 100 ms (an existing one is kept); true when
// it exists.
bool CreateDiskDriveMapTimer();
// False without a map or when the map cannot be opened; otherwise a synchronisation and
// true.
bool OpenDiskDriveMap();
// Synchronises the map, when there is one.
void SyncDiskDriveMap();
// The timer disabled, its handler cleared, freed.
void FreeDiskDriveMapTimer();
// FreeDiskDriveMapTimer, then the map is freed.
void FreeDiskDriveMap();
