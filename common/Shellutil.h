// Shell icons and shell deletes, through the shell wrappers of common/Sysapiutil.h.
#pragma once

#include <windows.h>
#include <commctrl.h>

// The system's small-icon image list (SHGetFileInfo of "C:\").
HIMAGELIST GetSystemSmallImageList();
// The small icon index of path in the system image list (the open icon when open is
// set); -1 when the index is 0 or the query fails.
int GetShellIconIndexA(const char* path, bool open);
// The small icon of path; the caller owns it (DestroyIcon). 0 when none.
HICON GetShellIconA(const char* path, bool open);
// The same for a UTF-16 path; through the 8-bit query when SHGetFileInfoW is not bound.
HICON GetShellIconW(const wchar_t* path, bool open);

// Deletes (not to the Recycle Bin) every item of a double-NUL-terminated list of paths
// with SHFileOperation; silent: no progress, no confirmation. True when the operation
// returns 0. False, and nothing deleted, for a null or empty list or when an entry is a
// root of a volume or everything in one, which would empty it: a drive root (E:, E:\,
// \), a server or a share (\\server\share, with or without a trailing backslash),
// either behind \\?\ or \\.\, or wildcards in a root (E:\*).
bool ShellDeleteA(const char* list, bool silent);
bool ShellDeleteW(const wchar_t* list, bool silent);
// Deletes one path (which may lie in scratch buffer A). ShellDeleteFileW on a system
// without SHFileOperationW (Windows 9x without unicows) goes through the 8-bit path and
// refuses a path that has no exact 8-bit form.
bool ShellDeleteFileA(const char* path, bool silent);
bool ShellDeleteFileW(const wchar_t* path, bool silent);
