// System functions that may be missing on some Windows versions, bound by name at run
// time and called through one wrapper each. On Windows 9x the UTF-16 file and shell
// functions come from the Microsoft Layer for Unicode ("unicows.dll") when it is
// present.
//
// Kernel group: every wrapper binds the group on first use (KernelApiLoad) and calls
// the bound function, or the function of the same name linked from kernel32 when the
// name is missing (on Windows 9x the linked wide functions fail with error 120).
// Shell group: bound only by ShellApiLoad (the application object's constructor);
// before that, and for missing names, the wrappers take their fallback: the folder
// functions fail, SHGetFileInfo and SHFileOperation use the linked import.
//
// Loading, binding and freeing go through SystemApi (common/Clsystemapi.h), so tests
// feed other modules and functions in with a fake LoadLibraryA and GetProcAddress.
#pragma once

#include <windows.h>
#include <shellapi.h>

// Kernel group.
bool KernelApiLoad();
void KernelApiFree();

HANDLE ApiCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD flags, HANDLE templateFile);
HANDLE ApiCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL ApiCopyFileA(LPCSTR source, LPCSTR target, BOOL failIfExists);
BOOL ApiCopyFileW(LPCWSTR source, LPCWSTR target, BOOL failIfExists);
BOOL ApiCopyFileExW(LPCWSTR source, LPCWSTR target, LPPROGRESS_ROUTINE progress, LPVOID data,
                    LPBOOL cancel, DWORD flags);
BOOL ApiDeleteFileA(LPCSTR name);
BOOL ApiDeleteFileW(LPCWSTR name);
BOOL ApiSetFileAttributesA(LPCSTR name, DWORD attributes);
BOOL ApiSetFileAttributesW(LPCWSTR name, DWORD attributes);
HANDLE ApiFindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL ApiFindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
DWORD ApiFormatMessageA(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPSTR buffer,
                        DWORD size, va_list* args);
DWORD ApiFormatMessageW(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPWSTR buffer,
                        DWORD size, va_list* args);
// The wide file functions that the backup engine needs beyond those: on Windows 9x
// they exist only in the Unicode layer. They keep the system's calling convention so
// that they can stand in a table of system entry points.
BOOL WINAPI ApiMoveFileW(LPCWSTR from, LPCWSTR to);
DWORD WINAPI ApiGetFileAttributesW(LPCWSTR name);
BOOL WINAPI ApiGetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info);
// GetNativeSystemInfo, always from kernel32; false and nothing filled in when the
// function is missing (Windows before XP).
bool ApiGetNativeSystemInfo(LPSYSTEM_INFO info);

// Shell group. ShellApiLoad also binds the kernel group; ShellApiFree also frees it.
bool ShellApiLoad();
void ShellApiFree();

// Unbound: 1 (S_FALSE), which callers treat as failure.
HRESULT ApiSHGetFolderPathA(HWND window, int csidl, HANDLE token, DWORD flags, LPSTR path);
// Unbound: E_FAIL.
HRESULT ApiSHGetFolderPathW(HWND window, int csidl, HANDLE token, DWORD flags, LPWSTR path);
// Unbound: E_FAIL.
int ApiSHCreateDirectoryExW(HWND window, LPCWSTR path, const SECURITY_ATTRIBUTES* security);
// The record is zeroed first and its size passed. Unbound: the linked import.
DWORD_PTR ApiSHGetFileInfoA(LPCSTR path, DWORD attributes, SHFILEINFOA* info, UINT flags);
DWORD_PTR ApiSHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT flags);
// Unbound: the linked import.
int ApiSHFileOperationA(LPSHFILEOPSTRUCTA operation);
int ApiSHFileOperationW(LPSHFILEOPSTRUCTW operation);
// True when SHGetFileInfoW (resp. SHFileOperationW) is bound, that is when the wide
// shell functions can be used.
bool IsSHGetFileInfoWBound();
bool IsSHFileOperationWBound();
