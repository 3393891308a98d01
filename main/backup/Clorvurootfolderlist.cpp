/*
 * Makes plain roots; clWinRootFolderList overrides the factory with its own kind.
 */
#include "main/backup/Clorvurootfolderlist.h"

#include <new>

#include "main/backup/Clorvurootfolder.h"

clOrvuRootFolder* clOrvuRootFolderList::NewRootFolder() { return new (std::nothrow) clOrvuRootFolder(); }
