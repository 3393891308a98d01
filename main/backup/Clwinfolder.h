// The Windows variants of the folder model (Clorvufolderitem.h), the nodes that the runs
// use: their factories make Windows variants only, so every node below a
// clWinRootFolderList is one, and a file carries the three times of its listing record.
#pragma once

#include <windows.h>

#include "main/backup/Clorvufolderitem.h"

// A file with its size, the file's three times and its attributes.
class clWinFolderFile : public clOrvuFolderFile {
 public:
  // Size, the three times and the attributes of a directory-listing record.
  void SetFromFindData(const WIN32_FIND_DATAW& record);

  DWORD Attributes = 0;
  FILETIME CreationTime = {};
  FILETIME LastAccessTime = {};
  FILETIME LastWriteTime = {};
};

// A folder whose children are Windows variants.
class clWinFolder : public clOrvuFolder {
 public:
  clOrvuFolderFile* NewFile() override;
  clOrvuFolder* NewFolder() override;
};

// A drive root whose children are Windows variants.
class clWinRootFolder : public clOrvuRootFolder {
 public:
  clOrvuFolderFile* NewFile() override;
  clOrvuFolder* NewFolder() override;
};

// A root list whose roots are Windows variants.
class clWinRootFolderList : public clOrvuRootFolderList {
 public:
  clOrvuRootFolder* NewRootFolder() override;
};
