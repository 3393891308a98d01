// The file calls of the backup engine, in one table that tests fill with their own
// functions (a short read, a full disk, a rename that fails, an unplugged disk, a file
// system of their choice) and that the run program counts to profile what a file
// costs. Production code calls FileBackupApi.X(...); the table starts filled with the
// system functions (through the run-time bound wrappers where Windows 9x needs the
// Unicode layer) and with the few helpers of the common library that the engine calls
// per file or folder. Tests swap slots with clScopedOverride.
#pragma once

#include <windows.h>

struct clFileBackupApi {
  // Opening and reading the sources, writing the copies.
  HANDLE (*CreateFileW)(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                        DWORD flags, HANDLE templateFile);
  BOOL(WINAPI* ReadFile)(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);
  BOOL(WINAPI* WriteFile)(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);
  BOOL(WINAPI* FlushFileBuffers)(HANDLE file);
  BOOL(WINAPI* CloseHandle)(HANDLE file);
  DWORD(WINAPI* GetFileSize)(HANDLE file, LPDWORD high);
  BOOL(WINAPI* GetFileTime)(HANDLE file, LPFILETIME creation, LPFILETIME access, LPFILETIME write);
  BOOL(WINAPI* SetFileTime)(HANDLE file, const FILETIME* creation, const FILETIME* access, const FILETIME* write);
  // Names: what stands at a path, renames and deletes.
  DWORD(WINAPI* GetFileAttributesW)(LPCWSTR name);
  BOOL(WINAPI* GetFileAttributesExW)(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info);
  BOOL (*SetFileAttributesW)(LPCWSTR name, DWORD attributes);
  BOOL(WINAPI* MoveFileW)(LPCWSTR from, LPCWSTR to);
  BOOL(WINAPI* MoveFileExA)(LPCSTR from, LPCSTR to, DWORD flags);
  DWORD (*DeleteFileForceW)(const wchar_t* path);
  // Listing the sources, making the backup folders.
  HANDLE (*FindFirstFileW)(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
  BOOL (*FindNextFileW)(HANDLE find, LPWIN32_FIND_DATAW data);
  DWORD (*ForceFolderW)(const wchar_t* path);
  // The target volume: its file system's name and flags, and the one access grant of a run.
  BOOL(WINAPI* GetVolumeInformationA)(LPCSTR root, LPSTR name, DWORD nameSize, LPDWORD serial, LPDWORD maxLength,
                                      LPDWORD flags, LPSTR fileSystem, DWORD fileSystemSize);
  DWORD (*GrantUsersInheritedAccessA)(const char* path);
  // A restored file keeps the access list of the file it replaces.
  BOOL(WINAPI* GetFileSecurityW)(LPCWSTR name, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR descriptor,
                                 DWORD size, LPDWORD needed);
  BOOL(WINAPI* SetFileSecurityW)(LPCWSTR name, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR descriptor);
  // A backup folder deleted with its whole tree (silent: no confirmation, no progress).
  bool (*ShellDeleteFileW)(const wchar_t* path, bool silent);
};

extern clFileBackupApi FileBackupApi;
