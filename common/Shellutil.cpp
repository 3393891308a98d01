#include "common/Shellutil.h"

#include <shellapi.h>

#include <cstring>
#include <cwchar>

#include "common/Memutil.h"
#include "common/Sysapiutil.h"

namespace {

const UINT kIconQuery = SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_SMALLICON;

UINT IconFlags(bool open) { return open ? kIconQuery | SHGFI_OPENICON : kIconQuery; }

size_t Length(const char* text) { return strlen(text); }
size_t Length(const wchar_t* text) { return wcslen(text); }

// A drive root, or the root of the current drive: nothing but separators, or a drive
// letter and colon followed only by separators. Deleting it would empty the volume.
template <class C>
bool IsDriveRoot(const C* path, size_t length) {
  while (length > 0 && (path[length - 1] == '\\' || path[length - 1] == '/')) --length;
  if (length == 0) return true;
  return length == 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// False for an empty list and for a list that names a drive root.
template <class C>
bool IsDeletableList(const C* list) {
  if (!list || !list[0]) return false;
  for (const C* entry = list; *entry; entry += Length(entry) + 1) {
    if (IsDriveRoot(entry, Length(entry))) return false;
  }
  return true;
}

template <class Operation, class C>
bool RunDelete(const C* list, bool silent, int (*run)(Operation*)) {
  if (!IsDeletableList(list)) return false;
  Operation operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list;
  operation.fFlags = silent ? FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR : 0;
  return run(&operation) == 0;
}

// Copies path into scratch buffer A followed by two zero characters, the list of one
// path that SHFileOperation takes. A path that lies in the buffer itself is copied
// out first: asking for the buffer zeroes it and may move it.
template <class C>
const C* OnePathList(const C* path) {
  C* own = nullptr;
  if (IsInScratchBuffer(path)) {
    size_t bytes = (Length(path) + 1) * sizeof(C);
    own = static_cast<C*>(MemAllocZero(bytes));
    if (!own) return nullptr;
    memcpy(own, path, bytes);
    path = own;
  }
  size_t length = Length(path);
  auto* list = static_cast<C*>(GetScratchBuffer((length + 2) * sizeof(C)));
  if (list) memcpy(list, path, length * sizeof(C));
  MemFree(own);
  return list;
}

}  // namespace

HIMAGELIST GetSystemSmallImageList() {
  SHFILEINFOA info;
  return reinterpret_cast<HIMAGELIST>(
      ApiSHGetFileInfoA("C:\\", 0, &info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

int GetShellIconIndexA(const char* path, bool open) {
  SHFILEINFOA info;
  ApiSHGetFileInfoA(path, 0, &info, IconFlags(open));
  if (info.hIcon) DestroyIcon(info.hIcon);
  return info.iIcon == 0 ? -1 : info.iIcon;
}

HICON GetShellIconA(const char* path, bool open) {
  SHFILEINFOA info;
  ApiSHGetFileInfoA(path, 0, &info, IconFlags(open));
  return info.hIcon;
}

HICON GetShellIconW(const wchar_t* path, bool open) {
  if (!IsSHGetFileInfoWBound()) {
    if (char* ansi = WideToAnsiDup(path)) {
      HICON icon = GetShellIconA(ansi, open);
      MemFree(ansi);
      return icon;
    }
  }
  SHFILEINFOW info;
  ApiSHGetFileInfoW(path, 0, &info, IconFlags(open));
  return info.hIcon;
}

bool ShellDeleteA(const char* list, bool silent) { return RunDelete(list, silent, ApiSHFileOperationA); }

bool ShellDeleteW(const wchar_t* list, bool silent) { return RunDelete(list, silent, ApiSHFileOperationW); }

bool ShellDeleteFileA(const char* path, bool silent) {
  if (!path) return false;
  const char* list = OnePathList(path);
  return list && ShellDeleteA(list, silent);
}

bool ShellDeleteFileW(const wchar_t* path, bool silent) {
  if (!path) return false;
  if (!IsSHFileOperationWBound()) {
    // Only an exact 8-bit copy may take the 8-bit path: a character without an 8-bit
    // form would become '?', a wildcard, or a look-alike that names another file.
    // Otherwise the linked wide function answers (on Windows 9x it fails).
    if (char* ansi = WideToAnsiDupExact(path)) {
      bool deleted = ShellDeleteFileA(ansi, silent);
      MemFree(ansi);
      return deleted;
    }
  }
  const wchar_t* list = OnePathList(path);
  return list && ShellDeleteW(list, silent);
}
