// The system entry points of the backup engine that tests substitute (a short read, a
// full disk, a rename that fails). Production code calls FileBackupApi.X(...); the table
// starts filled with the real functions and tests swap slots with clScopedOverride.
#pragma once

#include <windows.h>

struct clFileBackupApi {
  BOOL(WINAPI* ReadFile)(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);
  BOOL(WINAPI* WriteFile)(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);
  BOOL(WINAPI* MoveFileW)(LPCWSTR from, LPCWSTR to);
  BOOL(WINAPI* MoveFileExA)(LPCSTR from, LPCSTR to, DWORD flags);
};

extern clFileBackupApi FileBackupApi;
