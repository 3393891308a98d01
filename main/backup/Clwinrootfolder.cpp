/*
 * Gives drive roots Windows children; without these overrides the plain factories of clOrvuFolder
 * would run.
 */
#include "main/backup/Clwinrootfolder.h"

#include <new>

#include "main/backup/Clwinfolder.h"
#include "main/backup/Clwinfolderfile.h"

clOrvuFolderFile* clWinRootFolder::NewFile() { return new (std::nothrow) clWinFolderFile(); }

clOrvuFolder* clWinRootFolder::NewFolder() { return new (std::nothrow) clWinFolder(); }
