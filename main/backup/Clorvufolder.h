// A folder of the folder model; its children are folders and files in any mix.
#pragma once

#include "main/backup/Clorvufolderitem.h"

class clOrvuFolderFile;

class clOrvuFolder : public clOrvuFolderItem {
 public:
  virtual bool IsRoot() { return false; }
  // Factories of a new, unnamed, unlinked child; null when memory runs out.
  virtual clOrvuFolderFile* NewFile();
  virtual clOrvuFolder* NewFolder();
};
