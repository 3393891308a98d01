// A file of the folder model with its size in bytes.
#pragma once

#include <cstdint>

#include "main/backup/Clorvufolderitem.h"

class clOrvuFolderFile : public clOrvuFolderItem {
 public:
  bool IsFile() override { return true; }

  uint64_t Size = 0;
};
