// Driver installs and removals over the simulated service manager: which steps run,
// what is written to disk and registry, and that every wait is bounded.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/Registryutil.h"
#include "installer/Clwinsetupinstallsys.h"
#include "installer/Clwinsetupinstallvxd.h"
#include "installer/Clwinsetuplist.h"
#include "installer/Clwinsetupuninstallbasesys.h"
#include "installer/Clwinsetupuninstallvxd.h"
#include "installer/Driverrecordutil.h"
#include "installer/Servicefun.h"
#include "tests/installer/Clsimservicemanager.h"
#include "tests/installer/Setuptestsupport.h"

namespace {

constexpr const char* kProduct = "Kelvora";
constexpr const char* kOther = "Lumina";

// The values under the driver's Used key.
std::vector<std::string> UsedValues(const char* driver) {
  std::unique_ptr<TRegistry> reg(RegOpenKeyRO(HKEY_LOCAL_MACHINE, (OrvuKeyPath(driver) + "\\Used").c_str()));
  return reg ? reg->GetValueNames() : std::vector<std::string>();
}

bool DriverKeyExists(const char* driver) {
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  return reg.KeyExists(OrvuKeyPath(driver));
}

class DriverItems : public ::testing::Test {
 protected:
  clSetupTestMachine machine;
  clSimServiceManager sim;
  clTestDriverName driver;

  std::string SysPath() { return machine.Windows + "\\System32\\drivers\\" + driver.Name + ".SYS"; }
  std::string VxdPath() { return machine.Windows + "\\system\\" + driver.Name + ".VXD"; }

  // The install item as the install list makes it.
  clWinSetupInstallSys* NewSys(clWinSetupList& list, int version = 100) {
    list.SetProductName(kProduct);
    EXPECT_EQ(list.AddSysDriver(driver.c_str(), "System32\\drivers", version, kPayloadDriver), 0);
    return static_cast<clWinSetupInstallSys*>(list.Last());
  }
  // Runs the item alone, recording the step it was at before each call.
  std::vector<int> RunSteps(clSetupItem* item, int* result, int limit = 500) {
    std::vector<int> steps;
    *result = 0;
    while (!item->IsFinished() && static_cast<int>(steps.size()) < limit) {
      steps.push_back(item->DoneSteps());
      *result = item->DoStep();
      if (*result != 0) break;
    }
    return steps;
  }
  void PutDriverFile(const std::string& path, size_t size) { WriteText(path, std::string(size, 'd')); }
};

TEST_F(DriverItems, FirstInstallWritesRegistersStartsAndRecords) {
  clWinSetupList list;
  clWinSetupInstallSys* item = NewSys(list);
  EXPECT_EQ(item->TotalSteps(), 11);
  EXPECT_EQ(item->TypeCode(), 10);
  EXPECT_EQ(item->GetDriverPath(), SysPath());
  int rc;
  EXPECT_EQ(RunSteps(item, &rc), (std::vector<int>{0, 6, 7, 8, 10}));
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(SameFile(SysPath(), PayloadFile("driver.bin")));
  auto* service = sim.Find(driver.Name);
  ASSERT_NE(service, nullptr);
  // The service names the file relative to the Windows folder.
  EXPECT_EQ(service->BinaryPath, "System32\\drivers\\" + driver.Name + ".SYS");
  EXPECT_EQ(service->Group, "Base");
  EXPECT_EQ(service->DisplayName, driver.Name);
  EXPECT_EQ(service->Type, static_cast<DWORD>(SERVICE_KERNEL_DRIVER));
  EXPECT_EQ(service->StartType, static_cast<DWORD>(SERVICE_SYSTEM_START));
  EXPECT_EQ(service->ErrorControl, static_cast<DWORD>(SERVICE_ERROR_NORMAL));
  EXPECT_EQ(service->State, static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(ReadInstalledVersion(driver.c_str()), 100);
  EXPECT_EQ(UsedValues(driver.c_str()), std::vector<std::string>{kProduct});
  EXPECT_FALSE(item->RestartNeeded());
  EXPECT_EQ(sim.OpenHandles(), 0);
}

// The step names along an update that waits for the stop, and along the in-place update.
TEST_F(DriverItems, StepNames) {
  WriteInstalledVersion(driver.c_str(), 90);
  sim.Add(driver.Name).StopQueries = 1;
  clWinSetupList list;
  clWinSetupInstallSys* item = NewSys(list);
  std::vector<std::string> names;
  while (!item->IsFinished()) {
    names.push_back(item->GetStepName());
    ASSERT_EQ(item->DoStep(), 0);
  }
  EXPECT_EQ(item->GetStepName(), nullptr);
  EXPECT_EQ(names, (std::vector<std::string>{"Check Driver Exist", "Check Driver Installed", "Stop Driver",
                                             "Wait Driver Stop", "Delete Driver", "Wait Driver Deleted",
                                             "Create Driver File", "Create Driver", "Start Driver",
                                             "Save Driver Install Information"}));
  clWinSetupInstallSys demand;
  demand.DriverName = driver.Name;
  demand.StartType = SERVICE_DEMAND_START;
  demand.RelativePath = "System32\\drivers\\" + driver.Name + ".SYS";
  demand.Version = 120;
  demand.ResourceId = kPayloadDriver;
  ASSERT_EQ(demand.DoStep(), 0);
  ASSERT_EQ(demand.DoStep(), 0);
  EXPECT_STREQ(demand.GetStepName(), "Update Driver File");
  clWinSetupUninstallBaseSys removal;
  EXPECT_STREQ(removal.GetStepName(), "Uninstall Service");
}

// Reinstalls and updates over a driver already in place.
struct InstallCase {
  const char* name;
  int installed;      // Version in the registry (0: none)
  int fileSize;       // driver file in place (-1: none)
  bool service;       // the service is registered and running
  const char* other;  // another product's use record, or null
  std::vector<int> steps;
  bool written;  // the carried file is in place afterwards
  int version;   // Version afterwards
  bool restart;
};

class DriverInstall : public DriverItems, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(DriverInstall, StepsFilesAndRecords) {
  const InstallCase& c = GetParam();
  if (c.installed) WriteInstalledVersion(driver.c_str(), c.installed);
  if (c.fileSize >= 0) PutDriverFile(SysPath(), static_cast<size_t>(c.fileSize));
  if (c.service) sim.Add(driver.Name).BinaryPath = "old";
  if (c.other) WriteUsedValue(driver.c_str(), c.other, "then");
  clWinSetupList list;
  clWinSetupInstallSys* item = NewSys(list);
  int rc;
  EXPECT_EQ(RunSteps(item, &rc), c.steps);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(static_cast<bool>(SameFile(SysPath(), PayloadFile("driver.bin"))), c.written);
  EXPECT_EQ(ReadInstalledVersion(driver.c_str()), c.version);
  std::vector<std::string> used = UsedValues(driver.c_str());
  EXPECT_NE(std::find(used.begin(), used.end(), kProduct), used.end()) << "this product's use is recorded";
  if (c.other) {
    EXPECT_NE(std::find(used.begin(), used.end(), c.other), used.end());
  }
  EXPECT_EQ(item->RestartNeeded(), c.restart);
  if (c.other && c.service) {
    EXPECT_EQ(sim.CountCalls("Stop"), 0) << "a driver of other products is never stopped";
    EXPECT_EQ(sim.Find(driver.Name)->State, static_cast<DWORD>(SERVICE_RUNNING));
  }
  EXPECT_EQ(sim.OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverInstall,
    ::testing::Values(
        // Same version, file of the carried size: only the use record is refreshed.
        InstallCase{"SameVersionSameSize", 100, static_cast<int>(kPayloadDriverSize), true, nullptr, {0, 1}, false,
                    100, false},
        // Same version, another size: stopped, deleted, written, registered, started.
        InstallCase{"SameVersionOtherSize", 100, 10, true, nullptr, {0, 1, 2, 4, 5, 6, 7, 8, 10}, true, 100, false},
        // Older version installed.
        InstallCase{"OlderInstalled", 90, static_cast<int>(kPayloadDriverSize), true, nullptr,
                    {0, 1, 2, 4, 5, 6, 7, 8, 10}, true, 100, false},
        // A newer driver of another product stays while its file is there...
        InstallCase{"NewerInstalledFilePresent", 120, 10, true, kOther, {0, 1}, false, 120, false},
        // ...and is replaced by the carried one when its file is gone; the other
        // product's driver is not stopped: the file is written in place.
        InstallCase{"NewerInstalledFileMissing", 120, -1, true, kOther, {0, 1, 9, 10}, true, 100, true},
        InstallCase{"NewerInstalledFileMissingNotShared", 120, -1, true, nullptr, {0, 1, 2, 4, 5, 6, 7, 8, 10}, true,
                    100, false},
        // An update of a driver that another product uses replaces the file in place.
        InstallCase{"UpdateShared", 90, 10, true, kOther, {0, 1, 9, 10}, true, 100, true},
        // Records without a service or device: a first install.
        InstallCase{"RecordsWithoutService", 100, static_cast<int>(kPayloadDriverSize), false, nullptr,
                    {0, 6, 7, 8, 10}, true, 100, false}),
    [](const ::testing::TestParamInfo<InstallCase>& info) { return std::string(info.param.name); });

// A driver that is loaded (its device opens) but whose service cannot be found is
// still judged as installed.
TEST_F(DriverItems, LoadedDeviceCountsAsPresent) {
  sim.Devices.insert(driver.Name);
  WriteInstalledVersion(driver.c_str(), 100);
  PutDriverFile(SysPath(), kPayloadDriverSize);
  clWinSetupList list;
  clWinSetupInstallSys* item = NewSys(list);
  int rc;
  EXPECT_EQ(RunSteps(item, &rc), (std::vector<int>{0, 1}));
  EXPECT_EQ(sim.OpenHandles(), 0);
}

// A stop that takes a few polls: the wait pauses between polls and goes on.
TEST_F(DriverItems, UpdateWaitsForTheStop) {
  WriteInstalledVersion(driver.c_str(), 90);
  PutDriverFile(SysPath(), 10);
  sim.Add(driver.Name).StopQueries = 3;
  clWinSetupList list;
  clWinSetupInstallSys* item = NewSys(list);
  int rc;
  EXPECT_EQ(RunSteps(item, &rc), (std::vector<int>{0, 1, 2, 3, 3, 3, 4, 5, 6, 7, 8, 10}));
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(sim.Pauses, (std::vector<DWORD>{clSetupWait::kPauseMs, clSetupWait::kPauseMs}));
  EXPECT_EQ(sim.Find(driver.Name)->State, static_cast<DWORD>(SERVICE_RUNNING));
}

// A list that gives up (cancels) after many passes, so that a wait without a bound
// fails the test instead of hanging it.
class clPassLimitList : public clWinSetupList {
 public:
  static constexpr int kLimit = 5000;
  void OnStep() override {
    if (++passes >= kLimit) SetCancelRequested(true);
  }
  int passes = 0;
};

// Waits that never end are given up after about 30 seconds with 1053, each poll
// pausing: the stop that never completes, and the service that stays marked for
// deletion. In a list the run then ends with that code.
TEST_F(DriverItems, EndlessWaitsAreBounded) {
  struct Case {
    const char* name;
    bool hangs, pending;
    int waitStep;
  };
  for (const Case& c : {Case{"stop hangs", true, false, 3}, Case{"delete pending", false, true, 5}}) {
    SCOPED_TRACE(c.name);
    clTestDriverName name;
    WriteInstalledVersion(name.c_str(), 90);
    auto& service = sim.Add(name.Name);
    service.StopHangs = c.hangs;
    service.DeleteStaysPending = c.pending;
    sim.Pauses.clear();
    clPassLimitList list;
    list.SetProductName(kProduct);
    list.AddSysDriver(name.c_str(), "System32\\drivers", 100, kPayloadDriver);
    DWORD start = sim.Tick;
    EXPECT_EQ(list.Run(), static_cast<int>(ERROR_SERVICE_REQUEST_TIMEOUT));
    EXPECT_LT(list.passes, clPassLimitList::kLimit);
    auto* item = static_cast<clWinSetupInstallSys*>(list.First());
    EXPECT_EQ(item->DoneSteps(), c.waitStep);
    DWORD waited = sim.Tick - start;
    EXPECT_GE(waited, clSetupWait::kLimitMs);
    EXPECT_LT(waited, clSetupWait::kLimitMs + 1000);
    ASSERT_FALSE(sim.Pauses.empty());
    for (DWORD pause : sim.Pauses) {
      EXPECT_GE(pause, 100u);
      EXPECT_LE(pause, 250u);
    }
    EXPECT_EQ(sim.OpenHandles(), 0);
  }
}

// Service-control failures are returned as the system's codes; the step stays.
TEST_F(DriverItems, ServiceFailuresReturnTheirCodes) {
  {
    auto& service = sim.Add(driver.Name);
    service.StopError = ERROR_INVALID_SERVICE_CONTROL;
    WriteInstalledVersion(driver.c_str(), 90);
    clWinSetupList list;
    clWinSetupInstallSys* item = NewSys(list);
    EXPECT_EQ(list.Run(), static_cast<int>(ERROR_INVALID_SERVICE_CONTROL));
    EXPECT_EQ(item->DoneSteps(), 2);
    EXPECT_EQ(item->DoStep(), static_cast<int>(ERROR_INVALID_SERVICE_CONTROL)) << "the step repeats";
  }
  {
    clTestDriverName name;
    sim.ManagerError = ERROR_ACCESS_DENIED;
    clWinSetupList list;
    list.SetProductName(kProduct);
    list.AddSysDriver(name.c_str(), "System32\\drivers", 100, kPayloadDriver);
    EXPECT_EQ(list.Run(), static_cast<int>(ERROR_ACCESS_DENIED));  // at Create Driver
    EXPECT_EQ(static_cast<clSetupItem*>(list.First())->DoneSteps(), 7);
    sim.ManagerError = 0;
  }
  EXPECT_EQ(sim.OpenHandles(), 0);
}

// The service functions on their own.
TEST_F(DriverItems, ServiceFunctions) {
  DWORD state = 0;
  EXPECT_FALSE(ServiceExists(driver.c_str()));
  EXPECT_TRUE(ServiceIsMissing(driver.c_str()));
  EXPECT_EQ(StopDriverService(driver.c_str(), &state), 0u);
  EXPECT_EQ(state, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(QueryServiceState(driver.c_str(), &state), 0u);
  EXPECT_EQ(DeleteDriverService(driver.c_str()), 0u);
  EXPECT_EQ(StartDriverService(driver.c_str()), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
  EXPECT_EQ(CreateDriverService(driver.c_str(), "p", "Base", SERVICE_DEMAND_START), 0u);
  EXPECT_EQ(CreateDriverService(driver.c_str(), "p", "Base", SERVICE_DEMAND_START),
            static_cast<DWORD>(ERROR_SERVICE_EXISTS));
  EXPECT_FALSE(DriverDeviceOpens(driver.c_str()));
  EXPECT_EQ(StartDriverService(driver.c_str()), 0u);
  EXPECT_TRUE(DriverDeviceOpens(driver.c_str()));
  sim.Find(driver.Name)->StopQueries = 1;
  EXPECT_EQ(StopDriverService(driver.c_str(), &state), 0u);
  EXPECT_EQ(state, static_cast<DWORD>(SERVICE_STOP_PENDING));
  // Already stopping: no second stop control, the state is reported.
  EXPECT_EQ(StopDriverService(driver.c_str(), &state), 0u);
  EXPECT_EQ(sim.CountCalls("Stop"), 1);
  EXPECT_EQ(state, static_cast<DWORD>(SERVICE_STOPPED));  // the query ended the stop
  EXPECT_EQ(StopDriverService(driver.c_str(), &state), 0u);
  EXPECT_EQ(state, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(DeleteDriverService(driver.c_str()), 0u);
  EXPECT_FALSE(ServiceExists(driver.c_str()));
  sim.ManagerError = ERROR_ACCESS_DENIED;
  EXPECT_FALSE(ServiceExists(driver.c_str()));
  EXPECT_FALSE(ServiceIsMissing(driver.c_str()));
  EXPECT_EQ(StopDriverService(driver.c_str(), &state), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(sim.OpenHandles(), 0);
}

// Removal of the kernel driver.
struct RemovalCase {
  const char* name;
  std::vector<const char*> used;  // use records before (no entry: no Used key)
  bool service;
  std::vector<int> steps;
  bool removed;  // service, key and file gone
  std::vector<std::string> usedAfter;
};

class DriverRemoval : public DriverItems, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(DriverRemoval, SharedRuleDecides) {
  const RemovalCase& c = GetParam();
  WriteInstalledVersion(driver.c_str(), 100);
  for (const char* product : c.used) WriteUsedValue(driver.c_str(), product, "then");
  if (c.service) sim.Add(driver.Name);
  std::string sys = machine.System + "\\drivers\\" + driver.Name + ".SYS";
  PutDriverFile(sys, 100);
  clWinSetupList list;
  list.SetProductName(kProduct);
  ASSERT_EQ(list.AddUninstallSys(driver.c_str()), 0);
  auto* item = static_cast<clWinSetupUninstallBaseSys*>(list.First());
  EXPECT_EQ(item->FilePath, sys);
  EXPECT_EQ(item->TotalSteps(), 6);
  EXPECT_EQ(item->TypeCode(), 11);
  int rc;
  EXPECT_EQ(RunSteps(item, &rc), c.steps);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(!PathExists(sys), c.removed);
  EXPECT_EQ(!DriverKeyExists(driver.c_str()), c.removed);
  EXPECT_EQ(!sim.Exists(driver.Name), c.removed || !c.service);
  if (!c.removed) {
    EXPECT_EQ(UsedValues(driver.c_str()), c.usedAfter);
    EXPECT_EQ(ReadInstalledVersion(driver.c_str()), 100);
  }
  EXPECT_EQ(sim.OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverRemoval,
    ::testing::Values(
        RemovalCase{"OursOnly", {kProduct}, true, {0, 1, 3, 4, 5}, true, {}},
        RemovalCase{"NoUsedKey", {}, true, {0, 1, 3, 4, 5}, true, {}},
        RemovalCase{"OtherProductToo", {kProduct, kOther}, true, {0}, false, {kOther}},
        RemovalCase{"OtherProductOnly", {kOther}, true, {0}, false, {kOther}},
        // Value names compare as the registry compares them.
        RemovalCase{"OursInOtherCase", {"KELVORA"}, true, {0, 1, 3, 4, 5}, true, {}},
        RemovalCase{"NoService", {kProduct}, false, {0, 1, 3, 4, 5}, true, {}}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

TEST_F(DriverItems, RemovalWaitsForTheStop) {
  sim.Add(driver.Name).StopQueries = 2;
  clWinSetupList list;
  list.SetProductName(kProduct);
  list.AddUninstallSys(driver.c_str());
  int rc;
  EXPECT_EQ(RunSteps(static_cast<clSetupItem*>(list.First()), &rc), (std::vector<int>{0, 1, 2, 2, 3, 4, 5}));
  EXPECT_EQ(sim.Pauses, std::vector<DWORD>{clSetupWait::kPauseMs});
  EXPECT_FALSE(sim.Exists(driver.Name));
}

// The uninstall goes on past a driver it cannot stop: the wait ends after about 30
// seconds, and the skipped item keeps the driver's records while its service and file
// are marked to go at the next restart. Without a service that can be marked, the
// file stays too.
TEST_F(DriverItems, SkipOfADriverThatCannotBeRemoved) {
  struct Case {
    const char* name;
    bool hangs;
    DWORD stopError, deleteError;
    bool marked;
  };
  const Case cases[] = {
      {"stop never completes", true, 0, 0, true},
      {"stop refused", false, ERROR_INVALID_SERVICE_CONTROL, 0, true},
      {"stop and delete refused", false, ERROR_INVALID_SERVICE_CONTROL, ERROR_ACCESS_DENIED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clTestDriverName name;
    WriteInstalledVersion(name.c_str(), 100);
    WriteUsedValue(name.c_str(), kProduct, "then");
    auto& service = sim.Add(name.Name);
    service.StopHangs = c.hangs;
    service.StopError = c.stopError;
    service.DeleteError = c.deleteError;
    std::string sys = machine.System + "\\drivers\\" + name.Name + ".SYS";
    PutDriverFile(sys, 100);
    std::string after = machine.Root + "\\after.txt";
    WriteText(after, "x");
    sim.DeleteAtRestart.clear();
    clPassLimitList list;  // as the uninstall list runs
    list.SetContinueOnError(true);
    list.SetProductName(kProduct);
    list.AddUninstallSys(name.c_str());
    list.AddDeleteFile(after.c_str());
    DWORD start = sim.Tick;
    EXPECT_EQ(list.Run(), 0);
    if (c.hangs) {
      EXPECT_GE(sim.Tick - start, clSetupWait::kLimitMs);
    }
    EXPECT_FALSE(PathExists(after)) << "the run went on";
    EXPECT_TRUE(DriverKeyExists(name.c_str()));
    EXPECT_EQ(ReadInstalledVersion(name.c_str()), 100);
    EXPECT_EQ(UsedValues(name.c_str()), std::vector<std::string>{kProduct});
    EXPECT_TRUE(PathExists(sys)) << "the file goes at the restart, not now";
    EXPECT_EQ(sim.Find(name.Name)->MarkedForDelete, c.marked);
    EXPECT_EQ(sim.DeleteAtRestart, c.marked ? std::vector<std::string>{sys} : std::vector<std::string>{});
    EXPECT_EQ(list.RestartNeeded(), c.marked);
    EXPECT_EQ(sim.OpenHandles(), 0);
  }
}

// A skipped removal whose service is not registered removes records and file as usual.
TEST_F(DriverItems, SkipWithoutServiceRemovesRecordsAndFile) {
  WriteInstalledVersion(driver.c_str(), 100);
  WriteUsedValue(driver.c_str(), kProduct, "then");
  std::string sys = machine.System + "\\drivers\\" + driver.Name + ".SYS";
  PutDriverFile(sys, 100);
  clWinSetupList list;
  list.SetProductName(kProduct);
  list.AddUninstallSys(driver.c_str());
  auto* item = static_cast<clWinSetupUninstallBaseSys*>(list.First());
  ASSERT_EQ(item->DoStep(), 0);
  item->Skip();
  EXPECT_TRUE(item->IsFinished());
  EXPECT_FALSE(DriverKeyExists(driver.c_str()));
  EXPECT_FALSE(PathExists(sys));
  EXPECT_TRUE(sim.DeleteAtRestart.empty());
}

// The Windows 98 and ME disk driver.
TEST_F(DriverItems, VxdInstall) {
  struct Case {
    const char* name;
    int installed, fileSize;
    std::vector<int> steps;
    bool written;
    int version;
  };
  const Case cases[] = {
      {"first install", 0, -1, {0, 3, 4}, true, 100},
      {"same version and size", 100, static_cast<int>(kPayloadDriverSize), {0, 1}, false, 100},
      {"same version, other size", 100, 7, {0, 1, 2, 3, 4}, true, 100},
      {"older installed", 90, static_cast<int>(kPayloadDriverSize), {0, 1, 2, 3, 4}, true, 100},
      {"newer installed", 120, 7, {0, 1}, false, 120},
      {"newer installed, file missing", 120, -1, {0, 3, 4}, true, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clTestDriverName name;
    std::string vxd = machine.Windows + "\\system\\" + name.Name + ".VXD";
    if (c.installed) WriteInstalledVersion(name.c_str(), c.installed);
    if (c.fileSize >= 0) PutDriverFile(vxd, static_cast<size_t>(c.fileSize));
    sim.LoadedVxds.insert(name.Name);
    sim.Calls.clear();
    clWinSetupList list;
    list.SetProductName(kProduct);
    ASSERT_EQ(list.AddVxd(name.c_str(), 100, kPayloadDriver), 0);
    auto* item = static_cast<clWinSetupInstallVxd*>(list.First());
    EXPECT_EQ(item->VxdPath, vxd);
    EXPECT_EQ(item->TotalSteps(), 5);
    int rc;
    EXPECT_EQ(RunSteps(item, &rc), c.steps);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(static_cast<bool>(SameFile(vxd, PayloadFile("driver.bin"))), c.written);
    EXPECT_EQ(ReadInstalledVersion(name.c_str()), c.version);
    EXPECT_EQ(UsedValues(name.c_str()), std::vector<std::string>{kProduct});
    bool unloaded = c.steps.size() > 2 && c.steps[2] == 2;
    EXPECT_EQ(sim.Calls, unloaded ? std::vector<std::string>{"Unload \\\\.\\" + name.Name + ".VXD"}
                                  : std::vector<std::string>{});
  }
}

TEST_F(DriverItems, VxdUnloadFailureRepeats) {
  WriteInstalledVersion(driver.c_str(), 90);
  PutDriverFile(VxdPath(), 7);
  sim.UnloadError = ERROR_ACCESS_DENIED;
  clWinSetupList list;
  list.SetProductName(kProduct);
  list.AddVxd(driver.c_str(), 100, kPayloadDriver);
  EXPECT_EQ(list.Run(), static_cast<int>(ERROR_ACCESS_DENIED));
  auto* item = static_cast<clSetupItem*>(list.First());
  EXPECT_EQ(item->DoneSteps(), 2);
  sim.UnloadError = 0;
  EXPECT_EQ(list.Run(), 0);
  EXPECT_TRUE(SameFile(VxdPath(), PayloadFile("driver.bin")));
}

TEST_F(DriverItems, VxdRemoval) {
  struct Case {
    const char* name;
    std::vector<const char*> used;
    DWORD unloadError;
    std::vector<int> steps;
    bool removed;
  };
  const Case cases[] = {
      {"ours only", {kProduct}, 0, {0, 1, 2, 3}, true},
      {"no Used key", {}, 0, {0, 1, 2, 3}, true},
      {"another product too", {kProduct, kOther}, 0, {0}, false},
      {"unload refused", {kProduct}, ERROR_ACCESS_DENIED, {0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clTestDriverName name;
    std::string vxd = machine.Windows + "\\system\\" + name.Name + ".VXD";
    PutDriverFile(vxd, 9);
    WriteInstalledVersion(name.c_str(), 100);
    for (const char* product : c.used) WriteUsedValue(name.c_str(), product, "then");
    sim.UnloadError = c.unloadError;
    clWinSetupList list;
    list.SetProductName(kProduct);
    ASSERT_EQ(list.AddUninstallVxd(name.c_str()), 0);
    auto* item = static_cast<clWinSetupUninstallVxd*>(list.First());
    EXPECT_EQ(item->FilePath, vxd);
    EXPECT_EQ(item->TotalSteps(), 4);
    int rc;
    EXPECT_EQ(RunSteps(item, &rc), c.steps);
    EXPECT_EQ(rc, static_cast<int>(c.unloadError));
    EXPECT_EQ(!PathExists(vxd), c.removed);
    EXPECT_EQ(!DriverKeyExists(name.c_str()), c.removed);
    if (c.used.size() > 1) {
      EXPECT_EQ(UsedValues(name.c_str()), std::vector<std::string>{kOther});
    }
  }
  sim.UnloadError = 0;
}

TEST_F(DriverItems, EmptyDriverNameIsAnInitFailureAndSkipRemovesNothing) {
  WriteInstalledVersion(driver.c_str(), 100);
  clWinSetupUninstallBaseSys sys;
  sys.ProductName = kProduct;
  EXPECT_EQ(sys.DoStep(), kSetupInitFailed);
  sys.Skip();
  EXPECT_TRUE(sys.IsFinished());
  clWinSetupUninstallVxd vxd;
  EXPECT_EQ(vxd.DoStep(), kSetupInitFailed);
  EXPECT_TRUE(DriverKeyExists(driver.c_str()));
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(reg.KeyExists(kOrvuKey));
  EXPECT_TRUE(sim.Calls.empty());
}

}  // namespace
