#include "main/backup/Clwinfolder.h"

#include <new>

#include "main/backup/Clwinfolderfile.h"

clOrvuFolderFile* clWinFolder::NewFile() { return new (std::nothrow) clWinFolderFile(); }

clOrvuFolder* clWinFolder::NewFolder() { return new (std::nothrow) clWinFolder(); }
