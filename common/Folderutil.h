// System and special folders, and path comparisons.
//
// The folder functions return the path as the system gives it, without a trailing
// backslash except for a drive root, in scratch buffer A (common/Memutil.h): valid until
// the next use of that buffer, so copy it at once. Null on failure. The special folders
// come from SHGetFolderPath, which is bound by ShellApiLoad (common/Sysapiutil.h):
// before that they are null.
#pragma once

#include <windows.h>

// SHGetFolderPathA/W of a CSIDL (no window, no token, the current path).
const char* GetSpecialFolderA(int csidl);
const wchar_t* GetSpecialFolderW(int csidl);
// The Windows folder (GetWindowsDirectory; on Windows 9x the UTF-16 one is the special
// folder CSIDL_WINDOWS).
const char* GetWindowsDirA();
const wchar_t* GetWindowsDirW();
// The drive letter of the Windows folder, upper case; 0 when it cannot be found.
char GetSystemDriveLetter();
// The system folder: CSIDL_SYSTEM on the NT family, GetSystemDirectoryA on Windows 9x.
const char* GetSystemDirA();
// The all-users startup folder on the NT family when it can be found, otherwise (and
// always on Windows 9x) the user's.
const char* GetStartupFolderA();
const wchar_t* GetProgramFilesDirW();
// The folder that holds the user profiles: the documents folder cut at the first
// backslash from its fourth character on (C:\Documents and Settings, C:\Users).
const wchar_t* GetProfilesRootW();

// True when path equals folder, or lies inside it, without regard to case. False when
// either is null. A folder given with a trailing backslash contains only itself.
bool IsSameOrInsideFolderW(const wchar_t* path, const wchar_t* folder);
// True when text begins with prefix without regard to case; no separator is needed
// after the prefix. False when either is null.
bool HasPathPrefixW(const wchar_t* prefix, const wchar_t* text);
// Compares the first n characters of a and b (both at least n long) without regard to
// case, with the system's upper-case mapping, so that non-ASCII letters of file names
// compare as the file system compares them.
bool EqualNoCaseW(const wchar_t* a, const wchar_t* b, size_t n);
