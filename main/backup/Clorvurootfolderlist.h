// The list of drive roots of one folder model; deleting it deletes the whole tree.
#pragma once

#include "common/Clorvuobjectlist.h"

class clOrvuRootFolder;

class clOrvuRootFolderList : public clOrvuObjectList {
 public:
  // A new, unlinked root without a letter; null when memory runs out.
  virtual clOrvuRootFolder* NewRootFolder();
};
