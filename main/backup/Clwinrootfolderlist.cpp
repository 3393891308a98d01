/*
 * Makes the roots whose own factories keep the tree below them Windows-only.
 */
#include "main/backup/Clwinrootfolderlist.h"

#include <new>

#include "main/backup/Clwinrootfolder.h"

clOrvuRootFolder* clWinRootFolderList::NewRootFolder() { return new (std::nothrow) clWinRootFolder(); }
