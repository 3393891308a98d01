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

bool IsSeparator(wchar_t c) { return c == '\\' || c == '/'; }

// Length of text without its trailing separators.
template <class C>
size_t WithoutTrailingSeparators(const C* text, size_t length) {
  while (length > 0 && IsSeparator(text[length - 1])) --length;
  return length;
}

template <class C>
bool StartsWith(const C* text, size_t length, const char* prefix) {
  size_t n = strlen(prefix);
  if (length < n) return false;
  for (size_t i = 0; i < n; ++i) {
    C c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<C>(c - 'a' + 'A');
    if (c == '/') c = '\\';
    if (c != static_cast<C>(prefix[i])) return false;
  }
  return true;
}

// A root of a volume, which deleting would empty: nothing but separators (the root of
// the current drive); a drive letter and colon (E: or E:\); a server or a share
// (\\server, \\server\share); any of these behind the prefixes \\?\, \\.\ and
// \\?\UNC\. Trailing separators do not count.
template <class C>
bool IsVolumeRoot(const C* path, size_t length) {
  length = WithoutTrailingSeparators(path, length);
  if (length == 0) return true;
  bool unc = false;
  if (StartsWith(path, length, "\\\\?\\UNC\\")) {
    path += 8;
    length -= 8;
    unc = true;
  } else if (StartsWith(path, length, "\\\\?\\") || StartsWith(path, length, "\\\\.\\")) {
    path += 4;
    length -= 4;
  } else if (StartsWith(path, length, "\\\\")) {
    path += 2;
    length -= 2;
    unc = true;
  }
  if (unc) {
    // Server and share: at most one separator run between two names.
    size_t i = 0;
    while (i < length && !IsSeparator(path[i])) ++i;
    while (i < length && IsSeparator(path[i])) ++i;
    while (i < length && !IsSeparator(path[i])) ++i;
    return i == length;
  }
  return length == 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// A root, or wildcards for everything in one (E:\*, E:\*.*, E:*, \\server\share\*): a
// last part with a wildcard whose folder is a root.
template <class C>
bool IsRootOrAllOfARoot(const C* path, size_t length) {
  if (IsVolumeRoot(path, length)) return true;
  length = WithoutTrailingSeparators(path, length);
  size_t last = length;
  while (last > 0 && !IsSeparator(path[last - 1])) --last;
  bool wildcard = false;
  for (size_t i = last; i < length; ++i) wildcard |= path[i] == '*' || path[i] == '?';
  if (!wildcard) return false;
  // The folder of "E:*" is "E:".
  if (last == 0 && length >= 2 && path[1] == ':') last = 2;
  return last > 0 && IsVolumeRoot(path, last);
}

// False for an empty list and for a list that names a root or all of one.
template <class C>
bool IsDeletableList(const C* list) {
  if (!list || !list[0]) return false;
  for (const C* entry = list; *entry; entry += Length(entry) + 1) {
    if (IsRootOrAllOfARoot(entry, Length(entry))) return false;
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
