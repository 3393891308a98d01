// Drives the settings, shortcut and compatibility-layer functions from the command line,
// on a Windows of the caller's choosing, so that shell scripts can check what they write
// with readers of their own (wine reg, lnkinfo, Python's configparser).
//
//   commontool compat <program path> <platform> <major> <minor> <native arch> [layers]
//       SetAppCompatLayers (SetRunAsAdmin without layers) on that Windows; prints the
//       version code. <platform>: 1 Windows 9x, 2 NT.
//   commontool uncompat <program path>
//       removes the value of that name under HKLM and HKCU again.
//   commontool shortcut <target> <link name> <folder>
//       CreateShortcut; prints its result.
//   commontool settings <nt|9x> <data folder or -> <op> ... [<op> ...]
//       with the application-data folder at <data folder> ("-": none to be had); ops:
//       path | writestr S K V | writebool S K 0/1 | writeint S K N
//            | readstr S K D | readbool S K 0/1 | readint S K N
//       each printing one line.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Appiniutil.h"
#include "common/Registryutil.h"
#include "common/Shortcututil.h"
#include "common/Sysapiutil.h"
#include "common/Winverutil.h"
#include "tests/common/Fakesystem.h"

namespace {

std::string dataFolder;

HRESULT WINAPI FakeFolderA(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
  int id = csidl & 0xFF;
  if (dataFolder.empty() || (id != CSIDL_COMMON_APPDATA && id != CSIDL_APPDATA)) return E_FAIL;
  // Each platform has its own folder below the given one, so a script sees which was used.
  std::string folder = dataFolder + (id == CSIDL_COMMON_APPDATA ? "\\common" : "\\user");
  lstrcpyA(path, folder.c_str());
  return S_OK;
}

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

int Settings(int argc, char** argv) {
  if (argc < 4) return Usage();
  FakeSystem fake;
  if (std::strcmp(argv[2], "9x") == 0) fake.SetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 10, VER_NT_WORKSTATION, false);
  fake.Export("shell32.dll", "SHGetFolderPathA", &FakeFolderA);
  ResetWindowsVersionCache();
  if (!ShellApiLoad()) return 3;
  dataFolder = std::strcmp(argv[3], "-") == 0 ? "" : argv[3];
  for (int i = 4; i < argc;) {
    std::string op = argv[i];
    if (op == "path") {
      std::printf("%s\n", GetAppIniPath().c_str());
      i += 1;
      continue;
    }
    if (i + 3 >= argc) return Usage();
    const char *s = argv[i + 1], *k = argv[i + 2], *v = argv[i + 3];
    if (op == "writestr") {
      AppIniWriteString(s, k, v);
    } else if (op == "writebool") {
      AppIniWriteBool(s, k, std::atoi(v) != 0);
    } else if (op == "writeint") {
      AppIniWriteInteger(s, k, std::atoi(v));
    } else if (op == "readstr") {
      std::printf("%s\n", AppIniReadString(s, k, v).c_str());
    } else if (op == "readbool") {
      std::printf("%d\n", AppIniReadBool(s, k, std::atoi(v) != 0) ? 1 : 0);
    } else if (op == "readint") {
      std::printf("%d\n", AppIniReadInteger(s, k, std::atoi(v)));
    } else {
      return Usage();
    }
    i += 4;
  }
  ShellApiFree();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  int rc = command == "compat"     ? Compat(argc, argv)
           : command == "uncompat" ? Uncompat(argc, argv)
           : command == "shortcut" ? Shortcut(argc, argv)
           : command == "settings" ? Settings(argc, argv)
                                   : Usage();
  std::fflush(stdout);
  return rc;
}
