// The drive root that the runs use: its factories make the Windows variants.
#pragma once

#include "main/backup/Clorvurootfolder.h"

class clWinRootFolder : public clOrvuRootFolder {
 public:
  clOrvuFolderFile* NewFile() override;
  clOrvuFolder* NewFolder() override;
};
