// The drive list of Windows 98 and ME: the letters of GetLogicalDrives, each a
// clW98Drive.
#pragma once

#include "device/Clwindrivelist.h"

class clW98DriveList : public clWinDriveList {
 public:
  clOrvuObject* NewItem() override;
};
