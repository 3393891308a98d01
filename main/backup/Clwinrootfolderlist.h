// The root list that the runs use: every node below it is a Windows variant.
#pragma once

#include "main/backup/Clorvurootfolderlist.h"

class clWinRootFolderList : public clOrvuRootFolderList {
 public:
  clOrvuRootFolder* NewRootFolder() override;
};
