// The file node that the runs use: a model file with the file's three times.
#pragma once

#include <windows.h>

#include "main/backup/Clorvufolderfile.h"

class clWinFolderFile : public clOrvuFolderFile {
 public:
  // Size and the three times of a directory-listing record.
  void SetFromFindData(const WIN32_FIND_DATAW& record);

  FILETIME CreationTime = {};
  FILETIME LastAccessTime = {};
  FILETIME LastWriteTime = {};
};
