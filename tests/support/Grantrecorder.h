// Which files and folders the access grant wrote: while a clGrantRecorder exists, the
// grant's writes of an access list (SystemApi.SetFileSecurityA/W) are noted, path by
// path, and then go on to the system. Wine keeps no access lists (it rebuilds them from
// the Unix permissions), so reading a file's list back cannot show a grant; this can.
// One recorder at a time.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/Clsystemapi.h"

class clGrantRecorder {
 public:
  clGrantRecorder()
      : a_(SystemApi.SetFileSecurityA, &RecordA), w_(SystemApi.SetFileSecurityW, &RecordW) {
    Paths().clear();
  }

  // The paths written, in order (UTF-16 ones in the ANSI code page).
  static std::vector<std::string>& Paths() {
    static std::vector<std::string> paths;
    return paths;
  }
  // True when the path (without regard to case) was written.
  static bool Granted(const std::string& path) {
    for (const std::string& p : Paths()) {
      if (lstrcmpiA(p.c_str(), path.c_str()) == 0) return true;
    }
    return false;
  }

 private:
  static BOOL WINAPI RecordA(LPCSTR path, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd) {
    Paths().push_back(path ? path : "");
    return ::SetFileSecurityA(path, info, sd);
  }
  static BOOL WINAPI RecordW(LPCWSTR path, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd) {
    char ansi[MAX_PATH * 2] = "";
    if (path) WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, sizeof(ansi), nullptr, nullptr);
    Paths().push_back(ansi);
    return ::SetFileSecurityW(path, info, sd);
  }

  clScopedOverride<decltype(SystemApi.SetFileSecurityA)> a_;
  clScopedOverride<decltype(SystemApi.SetFileSecurityW)> w_;
};
