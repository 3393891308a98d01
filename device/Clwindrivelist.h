// The drive list of both Windows families: its letters come from GetLogicalDrives, its
// system drive letter from the Windows folder, and it finds a drive by the DOS-device
// target that QueryDosDevice reported for it.
#pragma once

#include <cstdint>

#include "device/Cldrivelist.h"

class clWinDrive;

class clWinDriveList : public clDriveList {
 public:
  // The system drive letter is the Windows folder's.
  clWinDriveList();
  // The letters of GetLogicalDrives (SyncMask); the mask is kept.
  void Enumerate() override;

  // The first present drive whose DOS-device target equals the text ignoring case; null
  // for a null text. A removed drive of the same target is passed over: the target goes
  // to the present drive of that letter.
  clWinDrive* FindByTarget(const char* target) const;
  uint32_t LastLetterMask() const { return lastLetterMask_; }

 private:
  uint32_t lastLetterMask_ = 0;
};
