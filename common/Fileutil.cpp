/*
 * Wraps Win32 file calls so that a failure comes back as a plain value: sizes and byte counts
 * become 0, while folder, delete and copy functions return an error code. Small overloads for both
 * path widths let one template do the forced delete. Where a call's failure value can also be a
 * valid result, the last error is cleared before the call and decides afterwards.
 */
#include "common/Fileutil.h"

#include "common/Memutil.h"
#include "common/Sysapiutil.h"
#include "ui/Pathutil.h"

namespace {

BOOL SetNormalAttributes(const char* path) { return ApiSetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL); }
BOOL SetNormalAttributes(const wchar_t* path) { return ApiSetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL); }
BOOL DeleteOneFile(const char* path) { return ApiDeleteFileA(path); }
BOOL DeleteOneFile(const wchar_t* path) { return ApiDeleteFileW(path); }

bool IsNotFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Clears the attributes and deletes. A file that cannot have its attributes cleared
// is still tried: the delete's error tells why it stays.
template <class Ch>
DWORD ForceDelete(const Ch* path) {
  SetNormalAttributes(path);
  if (DeleteOneFile(path)) return 0;
  DWORD error = GetLastError();
  // A file that vanished before the delete is as good as deleted.
  return IsNotFound(error) ? 0 : error;
}

}  // namespace

// Call it directly after the failed call, since another system call in between may replace the
// last error.
DWORD ErrorOr(DWORD fallback) {
  DWORD error = GetLastError();
  return error ? error : fallback;
}

uint64_t GetFileSize64(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD high = 0;
  // A file of 0x1FFFFFFFF bytes has the low half 0xFFFFFFFF, which equals INVALID_FILE_SIZE. Only
  // the last error tells the two apart, and a stale one would turn that valid size into 0.
  SetLastError(0);
  DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
  return Uint64FromHalves(high, low);
}

void CloseFileHandle(HANDLE file) {
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

DWORD ReadFileAt(HANDLE file, DWORD offsetLow, DWORD offsetHigh, void* buffer, DWORD count) {
  if (file == INVALID_HANDLE_VALUE) return 0;
  // Passing the high half by address makes this a 64-bit move; the call also writes the high half
  // of the new position back into it.
  LONG high = static_cast<LONG>(offsetHigh);
  SetLastError(0);
  if (SetFilePointer(file, static_cast<LONG>(offsetLow), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    return 0;
  }
  DWORD read = 0;
  // Fewer bytes than asked for are no failure: 32 bytes wanted at offset 90 of a 100-byte file
  // give 10.
  return ReadFile(file, buffer, count, &read, nullptr) ? read : 0;
}

DWORD WriteFileBlock(HANDLE file, const void* buffer, DWORD count) {
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  return WriteFile(file, buffer, count, &written, nullptr) ? written : 0;
}

bool FolderExistsA(const char* path) { return path && DirectoryExists(path); }

DWORD ForceFolderA(const char* path) {
  if (!path) return ERROR_INVALID_PARAMETER;
  if (ForceDirectories(path)) return 0;
  return ErrorOr(ERROR_CANNOT_MAKE);
}

DWORD ForceFolderW(const wchar_t* path) {
  // The result is itself the error code, so the last error is not consulted.
  int rc = ApiSHCreateDirectoryExW(nullptr, path, nullptr);
  if (rc == ERROR_SUCCESS) return 0;
  // The same answers come for a file of that name, which is no folder.
  if (rc == ERROR_FILE_EXISTS || rc == ERROR_ALREADY_EXISTS) {
    DWORD a = ApiGetFileAttributesW(path);
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  }
  return static_cast<DWORD>(rc);
}

DWORD DeleteFileForceA(const char* path) {
  DWORD a = GetFileAttributesA(path);
  // Only a missing file ends here. If the attributes cannot be read for another reason, the delete
  // is still tried and supplies the error.
  if (a == INVALID_FILE_ATTRIBUTES && IsNotFound(GetLastError())) return 0;
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  return ForceDelete(path);
}

// Makes no folder check, unlike the A form: a folder reaches the delete call, which refuses it,
// and the caller gets that error.
DWORD DeleteFileForceW(const wchar_t* path) { return ForceDelete(path); }

HANDLE CreateFileForWriteA(const char* path) {
  return ApiCreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_ARCHIVE, nullptr);
}

HANDLE CreateFileForWriteW(const wchar_t* path) {
  return ApiCreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_ARCHIVE, nullptr);
}

HANDLE OpenFileForReadA(const char* path) {
  return ApiCreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

HANDLE OpenFileForReadW(const wchar_t* path) {
  return ApiCreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool SetFileTimesW(const wchar_t* path, const FILETIME* creation, const FILETIME* lastAccess,
                   const FILETIME* lastWrite) {
  // Setting times needs only the right to write attributes, not access to the data.
  HANDLE file = ApiCreateFileW(path, FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = SetFileTime(file, creation, lastAccess, lastWrite) != FALSE;
  CloseHandle(file);
  return ok;
}

DWORD CopyFileWithProgressW(const wchar_t* source, const wchar_t* target, LPPROGRESS_ROUTINE progress) {
  BOOL cancel = FALSE;
  if (ApiCopyFileExW(source, target, progress, nullptr, &cancel, 0)) return 0;
  DWORD error = GetLastError();
  // Only a missing system function leads to the plain copy. A cancelled copy must end here, or it
  // would start again without progress.
  if (error != ERROR_CALL_NOT_IMPLEMENTED) return error;
  // FALSE allows an existing target to be replaced, as the zero flags do above.
  if (ApiCopyFileW(source, target, FALSE)) return 0;
  return GetLastError();
}
