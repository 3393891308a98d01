/*
 * Fills a file node from one directory-listing record.
 */
#include "main/backup/Clwinfolderfile.h"

void clWinFolderFile::SetFromFindData(const WIN32_FIND_DATAW& record) {
  // Widened before the shift, which would be undefined on 32 bits; high 1, low 5 gives 4294967301.
  Size = (static_cast<uint64_t>(record.nFileSizeHigh) << 32) | record.nFileSizeLow;
  CreationTime = record.ftCreationTime;
  LastAccessTime = record.ftLastAccessTime;
  LastWriteTime = record.ftLastWriteTime;
}
