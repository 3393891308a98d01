// The folder node that the runs use: its factories make the Windows variants.
#pragma once

#include "main/backup/Clorvufolder.h"

class clWinFolder : public clOrvuFolder {
 public:
  clOrvuFolderFile* NewFile() override;
  clOrvuFolder* NewFolder() override;
};
