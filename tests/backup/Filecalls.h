// Test helpers over the backup engine's file-call table (main/backup/Clfilebackupapi.h):
// a target volume that reports the file system a test chooses, reads that fail after a
// number of them, and a counter of every call the engine makes through the table, for
// the tests and for the run program's profile of what one file costs.
#pragma once

#include <windows.h>

#include <cstring>
#include <map>
#include <string>

#include "common/Clsystemapi.h"
#include "main/backup/Clfilebackupapi.h"

// The file system name and flags that every volume reports while a clScopedVolume lives.
struct clFakeVolume {
  std::string Name;
  DWORD Flags = 0;
};
inline clFakeVolume& FakeVolume() {
  static clFakeVolume volume;
  return volume;
}
inline BOOL WINAPI FakeGetVolumeInformationA(LPCSTR, LPSTR name, DWORD nameSize, LPDWORD serial, LPDWORD maxLength,
                                             LPDWORD flags, LPSTR fileSystem, DWORD fileSystemSize) {
  if (FakeVolume().Name.empty()) {
    SetLastError(ERROR_NOT_READY);
    return FALSE;
  }
  if (name && nameSize) name[0] = 0;
  if (serial) *serial = 0x1234;
  if (maxLength) *maxLength = 255;
  if (flags) *flags = FakeVolume().Flags;
  if (fileSystem && fileSystemSize) lstrcpynA(fileSystem, FakeVolume().Name.c_str(), static_cast<int>(fileSystemSize));
  return TRUE;
}

// Every volume reports the file system name (an empty name: the query fails). NTFS
// reports that it keeps access lists, others that they do not.
class clScopedVolume {
 public:
  explicit clScopedVolume(const std::string& name)
      : saved_(FakeVolume()), slot_(FileBackupApi.GetVolumeInformationA, FakeGetVolumeInformationA) {
    FakeVolume().Name = name;
    FakeVolume().Flags = name == "NTFS" ? FILE_CASE_PRESERVED_NAMES | FILE_PERSISTENT_ACLS : FILE_CASE_PRESERVED_NAMES;
  }
  ~clScopedVolume() { FakeVolume() = saved_; }

 private:
  clFakeVolume saved_;
  clScopedOverride<decltype(FileBackupApi.GetVolumeInformationA)> slot_;
};

// Reads through the table succeed this many times while a clScopedFailingReads lives,
// then fail with error 23 (ERROR_CRC, as a failing disk answers); a negative count
// leaves the reads as they are.
inline int& ReadsLeft() {
  static int left = 0;
  return left;
}
inline BOOL WINAPI FailingReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
  if (ReadsLeft()-- > 0) return ReadFile(file, buffer, count, done, overlapped);
  SetLastError(ERROR_CRC);
  return FALSE;
}
class clScopedFailingReads {
 public:
  explicit clScopedFailingReads(int reads)
      : slot_(FileBackupApi.ReadFile, reads >= 0 ? FailingReadFile : FileBackupApi.ReadFile) {
    ReadsLeft() = reads;
  }

 private:
  clScopedOverride<decltype(FileBackupApi.ReadFile)> slot_;
};

// Counts, by slot name, the calls made through the table while a clFileCallCounter
// lives; each call goes on to the function that was in the slot before.
inline std::map<std::string, int>& FileCallCounts() {
  static std::map<std::string, int> counts;
  return counts;
}
inline clFileBackupApi& FileCallsBefore() {
  static clFileBackupApi before;
  return before;
}

#define ORVU_COUNTED_CALL(slot, conv, result, params, args)  \
  inline result conv Counted##slot params {                   \
    ++FileCallCounts()[#slot];                                \
    return FileCallsBefore().slot args;                       \
  }
ORVU_COUNTED_CALL(CreateFileW, , HANDLE, (LPCWSTR a, DWORD b, DWORD c, LPSECURITY_ATTRIBUTES d, DWORD e, DWORD f, HANDLE g),
                  (a, b, c, d, e, f, g))
ORVU_COUNTED_CALL(ReadFile, WINAPI, BOOL, (HANDLE a, LPVOID b, DWORD c, LPDWORD d, LPOVERLAPPED e), (a, b, c, d, e))
ORVU_COUNTED_CALL(WriteFile, WINAPI, BOOL, (HANDLE a, LPCVOID b, DWORD c, LPDWORD d, LPOVERLAPPED e), (a, b, c, d, e))
ORVU_COUNTED_CALL(FlushFileBuffers, WINAPI, BOOL, (HANDLE a), (a))
ORVU_COUNTED_CALL(CloseHandle, WINAPI, BOOL, (HANDLE a), (a))
ORVU_COUNTED_CALL(GetFileSize, WINAPI, DWORD, (HANDLE a, LPDWORD b), (a, b))
ORVU_COUNTED_CALL(GetFileTime, WINAPI, BOOL, (HANDLE a, LPFILETIME b, LPFILETIME c, LPFILETIME d), (a, b, c, d))
ORVU_COUNTED_CALL(SetFileTime, WINAPI, BOOL, (HANDLE a, const FILETIME* b, const FILETIME* c, const FILETIME* d),
                  (a, b, c, d))
ORVU_COUNTED_CALL(GetFileAttributesW, WINAPI, DWORD, (LPCWSTR a), (a))
ORVU_COUNTED_CALL(GetFileAttributesExW, WINAPI, BOOL, (LPCWSTR a, GET_FILEEX_INFO_LEVELS b, LPVOID c), (a, b, c))
ORVU_COUNTED_CALL(SetFileAttributesW, , BOOL, (LPCWSTR a, DWORD b), (a, b))
ORVU_COUNTED_CALL(MoveFileW, WINAPI, BOOL, (LPCWSTR a, LPCWSTR b), (a, b))
ORVU_COUNTED_CALL(MoveFileExA, WINAPI, BOOL, (LPCSTR a, LPCSTR b, DWORD c), (a, b, c))
ORVU_COUNTED_CALL(DeleteFileForceW, , DWORD, (const wchar_t* a), (a))
ORVU_COUNTED_CALL(FindFirstFileW, , HANDLE, (LPCWSTR a, LPWIN32_FIND_DATAW b), (a, b))
ORVU_COUNTED_CALL(FindNextFileW, , BOOL, (HANDLE a, LPWIN32_FIND_DATAW b), (a, b))
ORVU_COUNTED_CALL(ForceFolderW, , DWORD, (const wchar_t* a), (a))
ORVU_COUNTED_CALL(GetVolumeInformationA, WINAPI, BOOL,
                  (LPCSTR a, LPSTR b, DWORD c, LPDWORD d, LPDWORD e, LPDWORD f, LPSTR g, DWORD h),
                  (a, b, c, d, e, f, g, h))
ORVU_COUNTED_CALL(GrantUsersInheritedAccessA, , DWORD, (const char* a), (a))
ORVU_COUNTED_CALL(GetFileSecurityW, WINAPI, BOOL, (LPCWSTR a, SECURITY_INFORMATION b, PSECURITY_DESCRIPTOR c, DWORD d, LPDWORD e),
                  (a, b, c, d, e))
ORVU_COUNTED_CALL(SetFileSecurityW, WINAPI, BOOL, (LPCWSTR a, SECURITY_INFORMATION b, PSECURITY_DESCRIPTOR c), (a, b, c))
ORVU_COUNTED_CALL(ShellDeleteFileW, , bool, (const wchar_t* a, bool b), (a, b))
#undef ORVU_COUNTED_CALL

class clFileCallCounter {
 public:
  clFileCallCounter() : saved_(FileBackupApi) {
    FileCallCounts().clear();
    FileCallsBefore() = FileBackupApi;
    FileBackupApi = {CountedCreateFileW,        CountedReadFile,          CountedWriteFile,
                     CountedFlushFileBuffers,   CountedCloseHandle,       CountedGetFileSize,
                     CountedGetFileTime,        CountedSetFileTime,       CountedGetFileAttributesW,
                     CountedGetFileAttributesExW, CountedSetFileAttributesW, CountedMoveFileW,
                     CountedMoveFileExA,        CountedDeleteFileForceW,  CountedFindFirstFileW,
                     CountedFindNextFileW,      CountedForceFolderW,      CountedGetVolumeInformationA,
                     CountedGrantUsersInheritedAccessA, CountedGetFileSecurityW, CountedSetFileSecurityW,
                     CountedShellDeleteFileW};
  }
  ~clFileCallCounter() { FileBackupApi = saved_; }
  clFileCallCounter(const clFileCallCounter&) = delete;
  clFileCallCounter& operator=(const clFileCallCounter&) = delete;

  int Count(const char* slot) const {
    auto found = FileCallCounts().find(slot);
    return found == FileCallCounts().end() ? 0 : found->second;
  }
  int Total() const {
    int total = 0;
    for (const auto& [slot, count] : FileCallCounts()) total += count;
    return total;
  }
  const std::map<std::string, int>& Counts() const { return FileCallCounts(); }

 private:
  clFileBackupApi saved_;
};
