/*
 * Puts files in place for the setup items, making the target's folder before the file and ending
 * at the first step that fails with that step's code. Both copy functions meet in CopyFileForced,
 * and a resource is written through the same folder helper. Paths are compared as UTF-16 text,
 * converted from the ANSI code page.
 */
#include "installer/Setupfileutil.h"

#include "common/Clsystemapi.h"
#include "common/Fileutil.h"
#include "common/Folderutil.h"
#include "common/Resutil.h"
#include "common/Sysapiutil.h"
#include "installer/Clsetupapi.h"
#include "ui/Pathutil.h"

namespace {

// The first conversion call only measures, the second fills. The length leaves out the terminating
// null, so size() is the exact character count; empty text measures 0 and skips the second call.
std::wstring Wide(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

// Folder of a file path, made with its missing parents; 0 or the error.
DWORD ForceFolderOf(const char* path) {
  std::string folder = ExcludeTrailingBackslash(ExtractFilePath(path));
  return folder.empty() ? 0 : ForceFolderA(folder.c_str());
}

}  // namespace

std::string GetProgramPathA() {
  char path[1024] = {};
  // A path that does not fit makes the call return the buffer size, so n >= 1024 gives an empty
  // string instead of a cut path.
  DWORD n = SystemApi.GetModuleFileNameA(nullptr, path, sizeof(path));
  return n == 0 || n >= sizeof(path) ? std::string() : std::string(path, n);
}

bool SamePathA(const std::string& a, const std::string& b) {
  std::wstring wa = Wide(a), wb = Wide(b);
  // Equal sizes are checked first, so one length is valid for both buffers. Only text is compared:
  // "C:\A\..\B" and "C:\B" count as different.
  return wa.size() == wb.size() && EqualNoCaseW(wa.c_str(), wb.c_str(), wa.size());
}

DWORD CopyFileIfPresent(const char* destination, const char* source) {
  if (!source || !FileExists(source)) return 0;
  return CopyFileForced(destination, source);
}

DWORD CopyFileForced(const char* destination, const char* source) {
  if (!destination || !source) return ERROR_INVALID_PARAMETER;
  // Stands before any change to the destination, which is the source itself in this case.
  if (SamePathA(destination, source)) return 0;
  DWORD rc = ForceFolderOf(destination);
  if (rc != 0) return rc;
  // CopyFile cannot overwrite a read-only file. The result is not checked, because a destination
  // that stays locked makes the copy fail and report it.
  if (GetFileAttributesA(destination) != INVALID_FILE_ATTRIBUTES) {
    ApiSetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
  }
  if (!ApiCopyFileA(source, destination, FALSE)) return ErrorOr(ERROR_GEN_FAILURE);
  // The copy takes the source's attributes (read-only included).
  if (!ApiSetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL)) return ErrorOr(ERROR_GEN_FAILURE);
  return 0;
}

DWORD WriteResourceToFile(const char* path, uint16_t resourceId) {
  if (!path || !*path) return ERROR_INVALID_PARAMETER;
  DWORD size = 0;
  // Looked up before the folder is made, so a missing resource leaves nothing on the disk.
  const void* data = LoadBinResource(resourceId, &size);
  if (!data) return ERROR_RESOURCE_NAME_NOT_FOUND;
  DWORD rc = ForceFolderOf(path);
  if (rc != 0) return rc;
  HANDLE file = ApiCreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ErrorOr(ERROR_OPEN_FAILED);
  DWORD written = 0;
  if (!SetupApi.WriteFile(file, data, size, &written, nullptr)) {
    rc = ErrorOr(ERROR_WRITE_FAULT);
  } else if (written != size) {
    rc = ERROR_WRITE_FAULT;  // a short write leaves a cut file
  }
  // A failed close counts only when the write succeeded; otherwise the earlier error is kept.
  if (!CloseHandle(file) && rc == 0) rc = ErrorOr(ERROR_WRITE_FAULT);
  return rc;
}

DWORD RemoveFolderIfPresent(const char* folder) {
  if (!folder || !FolderExistsA(folder)) return 0;
  if (RemoveDirectoryA(folder)) return 0;
  return ErrorOr(ERROR_DIR_NOT_EMPTY);
}
