// Drives the registry and driver items from the command line, so that
// setup_registry.sh can read what they wrote with wine reg and compare the driver file
// with cmp. The service control manager is the simulated one: nothing is registered
// with Wine's.
//
//   setuptool reg-uninstall <key name> <command> <icon>     the Uninstall entry item
//   setuptool unreg-run <value name>                        the Run value removal item
//   setuptool install-sys <driver> <product> <windows folder>
//       the kernel driver install (first install: nothing registered); prints the
//       result and the binary path the service was given
//   setuptool uninstall-sys <driver> <product> <windows folder>
//       the kernel driver removal, its service registered and running; prints the
//       result and whether the service is still registered
// Each prints the item's result first; exit code 0, 2 for bad use.
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/Clsystemapi.h"
#include "installer/Clwinsetupinstallsys.h"
#include "installer/Clwinsetupregitems.h"
#include "installer/Clwinsetupuninstallbasesys.h"
#include "tests/installer/Clsimservicemanager.h"
#include "tests/installer/Setuptestsupport.h"

namespace {

std::string windowsFolder;

UINT WINAPI WindowsDirectory(LPSTR buffer, UINT size) {
  if (windowsFolder.size() >= size) return static_cast<UINT>(windowsFolder.size() + 1);
  lstrcpyA(buffer, windowsFolder.c_str());
  return static_cast<UINT>(windowsFolder.size());
}

int Run(clSetupItem& item) {
  int rc = 0;
  while (!item.IsFinished() && rc == 0) rc = item.DoStep();
  return rc;
}

int Usage() {
  std::fprintf(stderr, "setuptool: bad arguments\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string op = argv[1];
  if (op == "reg-uninstall" && argc == 5) {
    clWinSetupRegUninstall item;
    item.KeyName = argv[2];
    item.UninstallCommand = argv[3];
    item.DisplayIcon = argv[4];
    std::printf("%d\n", Run(item));
    return 0;
  }
  if (op == "unreg-run" && argc == 3) {
    clWinSetupUnregStartrun item;
    item.ValueName = argv[2];
    std::printf("%d\n", Run(item));
    return 0;
  }
  if ((op == "install-sys" || op == "uninstall-sys") && argc == 5) {
    windowsFolder = argv[4];
    clScopedOverride<decltype(SystemApi.GetWindowsDirectoryA)> windows(SystemApi.GetWindowsDirectoryA,
                                                                       &WindowsDirectory);
    clSimServiceManager sim;
    if (op == "install-sys") {
      clWinSetupInstallSys item;
      item.DriverName = argv[2];
      item.ProductName = argv[3];
      item.Version = 100;
      item.ResourceId = kPayloadDriver;
      item.RelativePath = std::string("System32\\drivers\\") + argv[2] + ".SYS";
      int rc = Run(item);
      auto* service = sim.Find(argv[2]);
      std::printf("%d %s\n", rc, service ? service->BinaryPath.c_str() : "-");
    } else {
      sim.Add(argv[2]);
      clWinSetupUninstallBaseSys item;
      item.DriverName = argv[2];
      item.ProductName = argv[3];
      item.FilePath = windowsFolder + "\\System32\\drivers\\" + argv[2] + ".SYS";
      int rc = Run(item);
      std::printf("%d %s\n", rc, sim.Exists(argv[2]) ? "registered" : "gone");
    }
    return 0;
  }
  return Usage();
}
