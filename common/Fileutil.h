// Thin file functions used instead of the class library's streams: 64-bit sizes and
// positioned reads, whole-file create and open without sharing, forced deletes, folder
// creation, file times and a copy with progress. A forms take 8-bit paths, W forms
// UTF-16 paths; the system calls go through the run-time bound wrappers, so the W forms
// work on Windows 9x where the Layer for Unicode is present.
//
// INVALID_HANDLE_VALUE stands for the absence of a file throughout: every function
// given it returns its failure value without a system call. Error results are 0 for
// success or a Win32 error code. Nothing here shows anything or raises.
#pragma once

#include <windows.h>

#include <cstdint>

// The system's last error, or fallback when a call failed without setting one: the
// error result of a failed call.
DWORD ErrorOr(DWORD fallback);

// The 64-bit size; 0 for an invalid handle or when the system cannot tell.
uint64_t GetFileSize64(HANDLE file);
void CloseFileHandle(HANDLE file);
// Reads count bytes at the 64-bit offset from the start of the file; the number of
// bytes read, 0 when the move or the read fails (or the offset lies at or past the end).
DWORD ReadFileAt(HANDLE file, DWORD offsetLow, DWORD offsetHigh, void* buffer, DWORD count);
// Writes at the current position; the number of bytes written, 0 on failure.
DWORD WriteFileBlock(HANDLE file, const void* buffer, DWORD count);

bool FolderExistsA(const char* path);
// Creates the folder and every missing parent. 0 when the folder exists afterwards;
// else the error (183 when a file of that name stands in the way).
DWORD ForceFolderA(const char* path);
// The same through SHCreateDirectoryExW; E_FAIL when the system lacks that function.
DWORD ForceFolderW(const wchar_t* path);

// Clears the file's attributes (read-only, hidden, system) and deletes it. 0 when the
// file is gone or was never there (a folder counts as no file for the A form); else the
// error, and the file is still there.
DWORD DeleteFileForceA(const char* path);
DWORD DeleteFileForceW(const wchar_t* path);

// Creates or truncates the file for writing (archive attribute, no sharing).
HANDLE CreateFileForWriteA(const char* path);
HANDLE CreateFileForWriteW(const wchar_t* path);
// Opens an existing file for reading (no sharing).
HANDLE OpenFileForReadA(const char* path);
HANDLE OpenFileForReadW(const wchar_t* path);

// Sets the file's times; a null time stays unchanged. Files only (a folder cannot be
// opened this way). False when the open or the setting fails.
bool SetFileTimesW(const wchar_t* path, const FILETIME* creation, const FILETIME* lastAccess,
                   const FILETIME* lastWrite);

// Copies the file over an existing target, calling the routine as the copy goes (it
// gets no context of its own and may cancel: 1235). Where the system lacks
// CopyFileExW (Windows 9x) the file is copied without progress. 0 or the error.
DWORD CopyFileWithProgressW(const wchar_t* source, const wchar_t* target, LPPROGRESS_ROUTINE progress);
