#include "ui/Pathutil.h"

#include <windows.h>

namespace {

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

}  // namespace

bool FileExists(const std::string& path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ExtractFilePath(const std::string& path) {
  size_t at = path.find_last_of("\\:");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string ExcludeTrailingBackslash(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '\\' && !(p.size() == 3 && p[1] == ':')) p.pop_back();
  return p;
}

bool ForceDirectories(const std::string& path) {
  std::string dir = ExcludeTrailingBackslash(path);
  if (dir.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (DirectoryExists(dir)) return true;
  std::string parent = ExtractFilePath(dir);
  // A drive ("C:" or "C:\"), a share root or a bare name has no parent to make.
  if (!parent.empty() && parent != dir && parent.size() < dir.size()) {
    std::string p = ExcludeTrailingBackslash(parent);
    if (p.size() > 2 && p != "\\\\" && !ForceDirectories(p)) return false;
  }
  if (CreateDirectoryA(dir.c_str(), nullptr)) return true;
  // Another process may have made it meanwhile; a file of that name stays a failure.
  DWORD err = GetLastError();
  if (DirectoryExists(dir)) return true;
  SetLastError(err);
  return false;
}
