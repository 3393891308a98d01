/*
 * Fills file nodes from directory-listing records and makes the Windows node types. The factories
 * return base pointers, yet code walking such a tree can static_cast its files to clWinFolderFile.
 */
#include "main/backup/Clwinfolder.h"

#include <new>

#include "common/Memutil.h"

void clWinFolderFile::SetFromFindData(const WIN32_FIND_DATAW& record) {
  Size = Uint64FromHalves(record.nFileSizeHigh, record.nFileSizeLow);
  CreationTime = record.ftCreationTime;
  LastAccessTime = record.ftLastAccessTime;
  LastWriteTime = record.ftLastWriteTime;
  Attributes = record.dwFileAttributes;
}

clOrvuFolderFile* clWinFolder::NewFile() { return new (std::nothrow) clWinFolderFile(); }

clOrvuFolder* clWinFolder::NewFolder() { return new (std::nothrow) clWinFolder(); }

// A root derives from clOrvuRootFolder, not from clWinFolder, so it needs its own overrides.
clOrvuFolderFile* clWinRootFolder::NewFile() { return new (std::nothrow) clWinFolderFile(); }

clOrvuFolder* clWinRootFolder::NewFolder() { return new (std::nothrow) clWinFolder(); }

clOrvuRootFolder* clWinRootFolderList::NewRootFolder() { return new (std::nothrow) clWinRootFolder(); }
