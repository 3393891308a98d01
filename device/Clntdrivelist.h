// The drive list of the NT family: the letters of GetLogicalDrives, each a clNtDrive,
// then the volume interfaces matched to their drives, so that a drive is opened through
// its volume interface path and knows its device node.
#pragma once

#include "device/Clwindrivelist.h"

class clNtDriveList : public clWinDriveList {
 public:
  clOrvuObject* NewItem() override;
  // The letters, then MatchVolumeInterfaces.
  void Enumerate() override;

  // Every present volume interface whose DOS-device target is the target of a present
  // drive gives that drive its path and device node; an interface whose path a present
  // drive already has is passed over, one that matches no drive is ignored.
  void MatchVolumeInterfaces();
};
