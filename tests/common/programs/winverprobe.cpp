// Prints what the suite makes of the Windows it runs on, one "key=value" line each, for
// the winecfg sweep (winver_sweep.sh).
#include <windows.h>

#include <cstdio>

#include "common/Folderutil.h"
#include "common/Sysapiutil.h"
#include "common/Winverutil.h"
#include "tests/common/programs/Probeprint.h"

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
