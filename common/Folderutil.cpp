/*
 * Finds system folders, choosing between the shell's lookup and the direct system calls by
 * platform, and compares paths without regard to case. The folder functions return a pointer into
 * the block from GetScratchBuffer, or null on failure. The path tests measure both texts first and
 * then share one comparison of a fixed number of characters.
 */
#include "common/Folderutil.h"

#include <shlobj.h>

#include <cctype>
#include <cstring>
#include <cwchar>

#include "common/Clsystemapi.h"
#include "common/Memutil.h"
#include "common/Sysapiutil.h"
#include "common/Winverutil.h"

namespace {

// Holds 1024 UTF-16 units, more than the MAX_PATH (260) characters that the shell's folder call
// may write.
const size_t kFolderBytes = 2048;

wchar_t UpperW(wchar_t c) {
  if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
  // Leaves the character as it is where the system cannot map it (Windows 9x).
  CharUpperBuffW(&c, 1);
  return c;
}

// GetWindowsDirectoryA or GetSystemDirectoryA into scratch buffer A (512 characters).
const char* FolderOfSystem(UINT(WINAPI* query)(LPSTR, UINT)) {
  const UINT kChars = 512;
  auto* path = static_cast<char*>(GetScratchBuffer(kFolderBytes));
  if (!path) return nullptr;
  UINT length = query(path, kChars);
  // 0 means failure; a result of 512 or more is the size the call would have needed, and the
  // buffer then holds no usable path.
  return length && length < kChars ? path : nullptr;
}

}  // namespace

const char* GetSpecialFolderA(int csidl) {
  auto* path = static_cast<char*>(GetScratchBuffer(kFolderBytes));
  if (!path) return nullptr;
  return ApiSHGetFolderPathA(nullptr, csidl, nullptr, 0, path) == S_OK ? path : nullptr;
}

const wchar_t* GetSpecialFolderW(int csidl) {
  auto* path = static_cast<wchar_t*>(GetScratchBuffer(kFolderBytes));
  if (!path) return nullptr;
  return ApiSHGetFolderPathW(nullptr, csidl, nullptr, 0, path) == S_OK ? path : nullptr;
}

const char* GetWindowsDirA() { return FolderOfSystem(SystemApi.GetWindowsDirectoryA); }

const wchar_t* GetWindowsDirW() {
  if (!IsWindowsNt()) return GetSpecialFolderW(CSIDL_WINDOWS);
  const UINT kChars = 1024;
  auto* path = static_cast<wchar_t*>(GetScratchBuffer(kChars * sizeof(wchar_t)));
  if (!path) return nullptr;
  UINT length = SystemApi.GetWindowsDirectoryW(path, kChars);
  return length && length < kChars ? path : nullptr;
}

char GetSystemDriveLetter() {
  const char* windows = GetWindowsDirA();
  if (!windows) return 0;
  return static_cast<char>(toupper(static_cast<unsigned char>(windows[0])));
}

const char* GetSystemDirA() {
  if (IsWindowsNt()) return GetSpecialFolderA(CSIDL_SYSTEM);
  // Windows 9x has no "system32": its system folder is "SYSTEM" beside it.
  return FolderOfSystem(SystemApi.GetSystemDirectoryA);
}

const char* GetStartupFolderA() {
  if (IsWindowsNt()) {
    if (const char* common = GetSpecialFolderA(CSIDL_COMMON_STARTUP)) return common;
  }
  return GetSpecialFolderA(CSIDL_STARTUP);
}

const wchar_t* GetProgramFilesDirW() { return GetSpecialFolderW(CSIDL_PROGRAM_FILES); }

// Cuts the documents path at the first backslash after the drive root: "C:\Documents and
// Settings\User\My Documents" becomes "C:\Documents and Settings". A path with no further
// backslash, such as "D:\Data", gives null. The cut is made in the scratch buffer itself.
const wchar_t* GetProfilesRootW() {
  auto* documents = const_cast<wchar_t*>(GetSpecialFolderW(CSIDL_PERSONAL));
  // With at least 4 characters, the search from index 3 starts inside the text and skips the
  // backslash of "C:\".
  if (!documents || wcslen(documents) < 4) return nullptr;
  wchar_t* cut = wcschr(documents + 3, L'\\');
  if (!cut) return nullptr;
  *cut = 0;
  return documents;
}

// Does not stop at a zero character, so both texts must have at least n characters; the callers
// below check the lengths first.
bool EqualNoCaseW(const wchar_t* a, const wchar_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (UpperW(a[i]) != UpperW(b[i])) return false;
  }
  return true;
}

// The backslash test keeps "C:\Temporary" out of "C:\Temp" while "C:\Temp\a" is inside. Pass the
// folder without a trailing backslash, because the separator is looked for just behind its last
// character.
bool IsSameOrInsideFolderW(const wchar_t* path, const wchar_t* folder) {
  if (!path || !folder) return false;
  size_t pathLength = wcslen(path), folderLength = wcslen(folder);
  if (pathLength == folderLength) return EqualNoCaseW(path, folder, pathLength);
  return folderLength < pathLength && EqualNoCaseW(path, folder, folderLength) &&
         path[folderLength] == L'\\';
}

// A plain text prefix with no regard to folder borders: "C:\Temp" matches "C:\Temporary", and an
// empty prefix matches every text. The prefix comes first here, whereas the function above takes
// the longer path first.
bool HasPathPrefixW(const wchar_t* prefix, const wchar_t* text) {
  if (!prefix || !text) return false;
  size_t prefixLength = wcslen(prefix);
  return wcslen(text) >= prefixLength && EqualNoCaseW(text, prefix, prefixLength);
}
