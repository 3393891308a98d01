// Drives the shortcut and compatibility-layer functions from the command line,
// on a Windows of the caller's choosing, so that shell scripts can check what they write
// with readers of their own (wine reg, lnkinfo).
//
//   commontool compat <program path> <platform> <major> <minor> <native arch> [layers]
//       SetAppCompatLayers (SetRunAsAdmin without layers) on that Windows; prints the
//       version code. <platform>: 1 Windows 9x, 2 NT.
//   commontool uncompat <program path>
//       removes the value of that name under HKLM and HKCU again.
//   commontool shortcut <target> <link name> <folder>
//       CreateShortcut; prints its result.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Registryutil.h"
#include "common/Shortcututil.h"
#include "common/Winverutil.h"
#include "tests/common/Fakesystem.h"

namespace {

int Usage() {
  std::fprintf(stderr, "commontool: bad arguments\n");
  return 2;
}

int Compat(int argc, char** argv) {
  if (argc < 7) return Usage();
  FakeSystem fake;
  fake.SetVersion(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  fake.SetArchitecture(static_cast<WORD>(std::atoi(argv[6])));
  ResetWindowsVersionCache();
  if (argc > 7) {
    SetAppCompatLayers(argv[2], argv[7]);
  } else {
    SetRunAsAdmin(argv[2]);
  }
  std::printf("%d\n", GetWindowsVersion());
  return 0;
}

int Uncompat(int argc, char** argv) {
  if (argc < 3) return Usage();
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    TRegistry reg;
    reg.SetRootKey(root);
    if (reg.OpenKey(kAppCompatLayersKey, false)) reg.DeleteValue(argv[2]);
  }
  return 0;
}

int Shortcut(int argc, char** argv) {
  if (argc < 5) return Usage();
  std::printf("%lu\n", CreateShortcut(argv[2], argv[3], argv[4]));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  int rc = command == "compat"     ? Compat(argc, argv)
           : command == "uncompat" ? Uncompat(argc, argv)
           : command == "shortcut" ? Shortcut(argc, argv)
                                   : Usage();
  std::fflush(stdout);
  return rc;
}
