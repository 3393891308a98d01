// Prints what the suite makes of the Windows it runs on, one "key=value" line each, for
// the winecfg sweep (winver_sweep.sh).
#include <windows.h>

#include <cstdio>

#include "common/Folderutil.h"
#include "common/Sysapiutil.h"
#include "common/Winverutil.h"

namespace {

void PrintWide(const char* key, const wchar_t* text) {
  char utf8[2048] = "(null)";
  if (text) WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr);
  printf("%s=%s\n", key, utf8);
}

}  // namespace

int main() {
  ShellApiLoad();
  printf("code=%d\n", GetWindowsVersion());
  printf("nt=%d\n", IsWindowsNt() ? 1 : 0);
  printf("server=%d\n", IsServerEdition() ? 1 : 0);
  PrintWide("name", GetWindowsVersionName());
  printf("arch=%u\n", GetProcessorArchitecture());
  const char* system = GetSystemDirA();
  printf("sysdir=%s\n", system ? system : "(null)");
  char real[MAX_PATH] = "";
  GetSystemDirectoryA(real, MAX_PATH);
  printf("sysdir_real=%s\n", real);
  PrintWide("windir", GetWindowsDirW());
  GetWindowsDirectoryA(real, MAX_PATH);
  printf("windir_real=%s\n", real);
  ShellApiFree();
  return 0;
}
