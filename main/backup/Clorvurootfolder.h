// A drive root of the folder model: it has no name, only a drive letter, and its path
// is "X:".
#pragma once

#include "main/backup/Clorvufolder.h"

class clOrvuRootFolder : public clOrvuFolder {
 public:
  // A root is named by its letter only.
  bool SetItemName(const wchar_t*, int) override { return false; }
  // Writes "X:" and returns 2; 0 for a null buffer, no letter or a capacity of 2 or less.
  int BuildPath(wchar_t* buffer, int capacity) override;
  bool IsRoot() override { return true; }

  char Letter = 0;
};
