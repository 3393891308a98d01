/*
 * Makes the base-class children; a subclass overrides these factories to supply its own node
 * types.
 */
#include "main/backup/Clorvufolder.h"

#include <new>

#include "main/backup/Clorvufolderfile.h"

clOrvuFolderFile* clOrvuFolder::NewFile() { return new (std::nothrow) clOrvuFolderFile(); }

clOrvuFolder* clOrvuFolder::NewFolder() { return new (std::nothrow) clOrvuFolder(); }
