// The file, folder, resource, shortcut and registry items, on files and registry
// values of the test's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Registryutil.h"
#include "installer/Clsetupapi.h"
#include "installer/Clwinsetupfileitems.h"
#include "installer/Clwinsetuplist.h"
#include "installer/Clwinsetupregitems.h"
#include "installer/Setupfileutil.h"
#include "installer/Setupregistryutil.h"
#include "tests/installer/Clsimservicemanager.h"
#include "tests/installer/Setuptestsupport.h"
#include "tests/support/Grantrecorder.h"

namespace {

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// Windows reads normal attributes back as FILE_ATTRIBUTE_NORMAL, Wine as ARCHIVE.
bool IsPlainFile(const std::string& path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES &&
         !(a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY));
}

class SetupItems : public ::testing::Test {
 protected:
  clSetupTestMachine machine;
  clSimServiceManager sim;  // the clock and the pauses
  std::string F(const std::string& name) { return machine.Root + "\\" + name; }
};

// Copies: (source, destination, what is there first) -> result and what is there after.
TEST_F(SetupItems, CopyFileCases) {
  struct Case {
    const char* name;
    std::string source, destination;
    std::function<void()> before;
    DWORD result;
    std::function<void()> check;
  };
  WriteText(F("source.ini"), "new text");
  std::vector<Case> cases = {
      {"missing source: nothing, no error", F("absent.ini"), F("Kelvora\\absent.ini"), [] {}, 0,
       [&] { EXPECT_FALSE(PathExists(F("Kelvora"))); }},
      {"folders made with their parents", F("source.ini"), F("a\\b\\c\\copy.ini"), [] {}, 0,
       [&] { EXPECT_EQ(ReadText(F("a\\b\\c\\copy.ini")), "new text"); }},
      {"same file in another case: untouched", F("source.ini"), F("SOURCE.INI"), [] {}, 0,
       [&] { EXPECT_EQ(ReadText(F("source.ini")), "new text"); }},
      {"read-only destination overwritten, ends normal", F("source.ini"), F("ro.ini"),
       [&] {
         WriteText(F("ro.ini"), "old and longer text");
         SetFileAttributesA(F("ro.ini").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
       },
       0,
       [&] {
         EXPECT_EQ(ReadText(F("ro.ini")), "new text");
         EXPECT_TRUE(IsPlainFile(F("ro.ini")));
       }},
      {"read-only source: the copy is normal", F("rosource.ini"), F("fromro.ini"),
       [&] {
         WriteText(F("rosource.ini"), "locked");
         SetFileAttributesA(F("rosource.ini").c_str(), FILE_ATTRIBUTE_READONLY);
       },
       0, [&] { EXPECT_TRUE(IsPlainFile(F("fromro.ini"))); }},
      {"a file stands where the folder should be", F("source.ini"), F("blocker\\copy.ini"),
       [&] { WriteText(F("blocker"), "x"); }, ERROR_ALREADY_EXISTS,
       [&] { EXPECT_EQ(ReadText(F("blocker")), "x"); }},
      {"destination is a folder", F("source.ini"), F("afolder"),
       [&] { CreateDirectoryA(F("afolder").c_str(), nullptr); }, ERROR_ACCESS_DENIED,
       [&] { EXPECT_NE(Attributes(F("afolder")) & FILE_ATTRIBUTE_DIRECTORY, 0u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    clWinSetupCopyFile item;
    item.Source = c.source;
    item.Destination = c.destination;
    EXPECT_STREQ(item.GetStepName(), "Copy File");
    int rc = item.DoStep();
    EXPECT_EQ(static_cast<DWORD>(rc), c.result);
    EXPECT_EQ(item.IsFinished(), c.result == 0);
    c.check();
  }
}

TEST_F(SetupItems, SetupFolderFileComesFromTheProgramsFolder) {
  WriteText(machine.ProgramFolder + "\\JM20338.ini", "chip");
  clWinSetupList list;
  list.SetInstallFolder(F("Installed"));
  ASSERT_EQ(list.AddSetupFolderFile("JM20338.ini"), 0);
  ASSERT_EQ(list.AddSetupFolderFile("Lummet.exe"), 0);  // not next to the program
  ASSERT_EQ(list.AddSetupFolderFile(""), 0);
  ASSERT_EQ(list.Count(), 2);
  auto* item = static_cast<clWinSetupCopyFile*>(list.First());
  EXPECT_EQ(item->Source, machine.ProgramFolder + "\\JM20338.ini");
  EXPECT_EQ(item->Destination, F("Installed\\JM20338.ini"));
  EXPECT_EQ(list.Run(), 0);
  EXPECT_EQ(ReadText(F("Installed\\JM20338.ini")), "chip");
  EXPECT_FALSE(PathExists(F("Installed\\Lummet.exe")));
}

// Files written from the program's own resources, compared with the payload files.
TEST_F(SetupItems, CreateImageWritesTheWholeResource) {
  clWinSetupCreateImage item;
  item.Path = F("Kelvora\\sub\\Kelvora.EXE");
  item.ResourceId = kPayloadImage;
  EXPECT_EQ(item.DoStep(), 0);
  EXPECT_TRUE(item.IsFinished());
  EXPECT_TRUE(SameFile(item.Path, PayloadFile("image.bin")));
  EXPECT_EQ(ReadBytes(item.Path).size(), kPayloadImageSize);

  // An existing longer file is truncated to the resource.
  std::string driver = F("driver.sys");
  WriteText(driver, std::string(9000, 'z'));
  EXPECT_EQ(WriteResourceToFile(driver.c_str(), kPayloadDriver), 0u);
  EXPECT_TRUE(SameFile(driver, PayloadFile("driver.bin")));
  EXPECT_EQ(WriteResourceToFile(driver.c_str(), kPayloadEmpty), 0u);
  EXPECT_EQ(ReadBytes(driver).size(), 0u);
}

// Every way the file can fail to be written whole is an error, never a success.
TEST_F(SetupItems, CreateImageFailuresAreReported) {
  static DWORD writeLimit = 0, writeError = 0;
  struct Writer {
    static BOOL WINAPI Write(HANDLE file, LPCVOID data, DWORD count, LPDWORD done, LPOVERLAPPED o) {
      if (writeError) {
        *done = 0;
        SetLastError(writeError);
        return FALSE;
      }
      return ::WriteFile(file, data, count < writeLimit ? count : writeLimit, done, o);
    }
  };
  clScopedOverride<decltype(SetupApi.WriteFile)> write(SetupApi.WriteFile, &Writer::Write);
  WriteText(F("blocker"), "x");
  // A file that another program holds open cannot be created anew.
  WriteText(F("inuse.exe"), "old");
  HANDLE held = CreateFileA(F("inuse.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  struct Case {
    const char* name;
    std::string path;
    uint16_t resource;
    DWORD limit, error, result;
  };
  const Case cases[] = {
      {"no such resource", F("missing.exe"), kPayloadMissing, 1u << 30, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"short write", F("short.exe"), kPayloadImage, 4096, 0, ERROR_WRITE_FAULT},
      {"refused write", F("full.exe"), kPayloadImage, 1u << 30, ERROR_DISK_FULL, ERROR_DISK_FULL},
      {"create refused", F("inuse.exe"), kPayloadImage, 1u << 30, 0, ERROR_SHARING_VIOLATION},
      {"folder blocked", F("blocker\\x.exe"), kPayloadImage, 1u << 30, 0, ERROR_ALREADY_EXISTS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeLimit = c.limit;
    writeError = c.error;
    clWinSetupCreateImage item;
    item.Path = c.path;
    item.ResourceId = c.resource;
    EXPECT_EQ(static_cast<DWORD>(item.DoStep()), c.result);
    EXPECT_FALSE(item.IsFinished());
  }
  EXPECT_FALSE(PathExists(F("missing.exe")));
  CloseHandle(held);
  EXPECT_TRUE(ReadText(F("inuse.exe")) == "old");
  // In an install list the failure stops the run with its code.
  writeLimit = 100;
  writeError = 0;
  clWinSetupList list;
  list.AddImage(F("cut.exe").c_str(), kPayloadImage);
  list.AddImage(F("after.exe").c_str(), kPayloadDriver);
  EXPECT_EQ(list.Run(), static_cast<int>(ERROR_WRITE_FAULT));
  EXPECT_FALSE(PathExists(F("after.exe")));
}

TEST_F(SetupItems, DeleteFileCases) {
  WriteText(F("plain.txt"), "a");
  WriteText(F("readonly.txt"), "b");
  SetFileAttributesA(F("readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
  for (const char* name : {"plain.txt", "readonly.txt", "never-there.txt"}) {
    SCOPED_TRACE(name);
    clWinSetupDeleteFile item;
    item.Path = F(name);
    EXPECT_EQ(item.DoStep(), 0);
    EXPECT_TRUE(item.IsFinished());
    EXPECT_FALSE(PathExists(F(name)));
  }
}

// The running program's own file, named in another case, is left alone.
TEST_F(SetupItems, DeleteFileLeavesTheRunningProgram) {
  WriteText(machine.ProgramPath, "me");
  clWinSetupDeleteFile item;
  item.Path = machine.ProgramFolder + "\\SETUP.EXE";
  EXPECT_EQ(item.DoStep(), 0);
  EXPECT_TRUE(item.IsFinished());
  EXPECT_EQ(ReadText(machine.ProgramPath), "me");
}

// A file held open without sharing: four failing attempts count steps, the fifth
// returns the error; the uninstall list then skips it and goes on.
TEST_F(SetupItems, DeleteFileFiveAttempts) {
  std::string held = F("held.dll");
  WriteText(held, "in use");
  HANDLE h = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  clWinSetupDeleteFile item;
  item.Path = held;
  for (int attempt = 1; attempt <= 4; ++attempt) {
    EXPECT_EQ(item.DoStep(), 0) << attempt;
    EXPECT_EQ(item.DoneSteps(), attempt);
  }
  EXPECT_EQ(static_cast<DWORD>(item.DoStep()), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(item.IsFinished());
  EXPECT_EQ(sim.Pauses, std::vector<DWORD>(5, 1));

  WriteText(F("free.dll"), "x");
  clWinSetupList list;
  list.SetContinueOnError(true);
  list.AddDeleteFile(held.c_str());
  list.AddDeleteFile(F("free.dll").c_str());
  EXPECT_EQ(list.Run(), 0);
  EXPECT_FALSE(PathExists(F("free.dll")));
  CloseHandle(h);
  EXPECT_EQ(ReadText(held), "in use");
}

TEST_F(SetupItems, RemoveFolderCases) {
  CreateDirectoryA(F("empty").c_str(), nullptr);
  CreateDirectoryA(F("full").c_str(), nullptr);
  WriteText(F("full\\user.doc"), "the user's");
  struct Case {
    const char* name;
    std::string path;
    DWORD result;
    bool gone;
  };
  const Case cases[] = {
      {"empty folder", F("empty"), 0, true},
      {"folder with a file: kept, with the error", F("full"), ERROR_DIR_NOT_EMPTY, false},
      {"absent folder", F("absent"), 0, true},
      // The folder the program runs from, in another case, without a backslash.
      {"running program's folder", machine.Root + "\\SETUP FOLDER", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clWinSetupRemoveFolder item;
    item.Path = c.path;
    EXPECT_EQ(static_cast<DWORD>(item.DoStep()), c.result);
    EXPECT_TRUE(item.IsFinished());
    EXPECT_EQ(!PathExists(c.path), c.gone);
  }
  EXPECT_EQ(ReadText(F("full\\user.doc")), "the user's");
}

// Shortcuts land in the named folder (made when missing); a folder that cannot be made
// is an error. Only an autostart link outside the all-users folders is opened to the
// Users group (the grant's writes are recorded: Wine keeps no access lists).
TEST_F(SetupItems, ShortcutItems) {
  std::string target = F("Kelvora\\Kelvora.EXE");
  clGrantRecorder grants;
  clWinSetupList list;
  ASSERT_EQ(list.AddProgramsShortcut("Kelvora", "FAT32 Format", target.c_str()), 0);
  ASSERT_EQ(list.AddDesktopShortcut("Kelvora", target.c_str()), 0);
  ASSERT_EQ(list.AddStartupShortcut("Kelvora", target.c_str()), 0);
  auto* programs = static_cast<clWinSetupCreateShortcut*>(list.First());
  EXPECT_EQ(programs->Folder, machine.Root + "\\All Users\\Programs\\Kelvora");
  EXPECT_FALSE(programs->OpenToUsers);
  EXPECT_TRUE(static_cast<clWinSetupCreateShortcut*>(list.Last())->OpenToUsers);
  EXPECT_EQ(list.Run(), 0);
  EXPECT_TRUE(PathExists(machine.Root + "\\All Users\\Programs\\Kelvora\\FAT32 Format.LNK"));
  EXPECT_TRUE(PathExists(machine.Root + "\\All Users\\Desktop\\Kelvora.LNK"));
  EXPECT_TRUE(PathExists(machine.Root + "\\All Users\\Programs\\Startup\\Kelvora.LNK"));
  // The autostart link in the all-users folder runs for every user: not opened to them.
  EXPECT_TRUE(grants.Paths().empty()) << grants.Paths().front();

  // Where the user's own startup folder is used, the autostart link is opened.
  machine.Folder(CSIDL_COMMON_STARTUP).clear();
  clWinSetupList own;
  ASSERT_EQ(own.AddStartupShortcut("Kelvora", target.c_str()), 0);
  EXPECT_EQ(own.Run(), 0);
  EXPECT_TRUE(PathExists(machine.Root + "\\User\\Programs\\Startup\\Kelvora.LNK"));
  EXPECT_EQ(grants.Paths(), std::vector<std::string>{machine.Root + "\\User\\Programs\\Startup\\Kelvora.LNK"});

  WriteText(F("blocker"), "x");
  clWinSetupCreateShortcut item;
  item.Folder = F("blocker");
  item.Name = "Kelvora";
  item.Target = target;
  EXPECT_EQ(static_cast<DWORD>(item.DoStep()), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(item.IsFinished());
}

// The folders and path formats of the factories, on the NT family (all-users folders
// where they exist) and on Windows 98 (the user's).
TEST_F(SetupItems, FactoryPaths) {
  clWinSetupList list;
  list.SetInstallFolder("C:\\Program Files\\Kelvora");
  list.AddDeleteInstalledFile("Kelvora.EXE");
  list.AddDeleteDesktopShortcut("Kelvora");
  list.AddDeleteStartupShortcut("Kelvora");
  list.AddDeleteProgramsShortcut("Kelvora", "USB 2.0 Interface Check");
  list.AddRemoveProgramsGroup("Kelvora");
  list.AddDeleteInstalledFile("");
  list.AddRemoveProgramsGroup("");
  list.AddDeleteFile("");
  list.AddRemoveFolder("");
  list.AddImage("", 1);
  list.AddStopApp("");
  list.AddUnregStartrun("");
  list.AddRegUninstall("Kelvora", "", "x");
  list.AddRegUninstall("", "u", "x");
  std::vector<std::string> paths;
  for (clOrvuObject* o = list.First(); o; o = o->Next()) {
    if (auto* d = dynamic_cast<clWinSetupDeleteFile*>(o)) paths.push_back(d->Path);
    if (auto* r = dynamic_cast<clWinSetupRemoveFolder*>(o)) paths.push_back(r->Path);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "C:\\Program Files\\Kelvora\\Kelvora.EXE",
                       machine.Root + "\\All Users\\Desktop\\Kelvora.LNK",
                       machine.Root + "\\All Users\\Programs\\Startup\\Kelvora.LNK",
                       machine.Root + "\\All Users\\Programs\\Kelvora\\USB 2.0 Interface Check.LNK",
                       machine.Root + "\\All Users\\Programs\\Kelvora",
                   }));
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(clWinSetupList::GetSysPath("ORVUURPX"), machine.System + "\\drivers\\ORVUURPX.SYS");
  EXPECT_EQ(clWinSetupList::GetVxdPath("ORVUDISK"), machine.Windows + "\\system\\ORVUDISK.VXD");

  // An NT system without the all-users desktop: the user's.
  machine.Folder(CSIDL_COMMON_DESKTOPDIRECTORY).clear();
  EXPECT_EQ(clWinSetupList::GetDesktopFolder(), machine.Root + "\\User\\Desktop");
  // No folder at all: shortcuts are refused, deletes name nothing.
  machine.Folder(CSIDL_DESKTOPDIRECTORY).clear();
  EXPECT_EQ(list.AddDesktopShortcut("Kelvora", "x"), static_cast<int>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(list.AddDeleteDesktopShortcut("Kelvora"), 0);
  EXPECT_EQ(list.Count(), 5);
}

TEST(SetupItemsWin98, UserFoldersOnWindows9x) {
  clSetupTestMachine machine(VER_PLATFORM_WIN32_WINDOWS, 4, 10);
  EXPECT_EQ(clWinSetupList::GetDesktopFolder(), machine.Root + "\\User\\Desktop");
  EXPECT_EQ(clWinSetupList::GetProgramsFolder(), machine.Root + "\\User\\Programs");
  EXPECT_EQ(clWinSetupList::GetStartupFolder(), machine.Root + "\\User\\Programs\\Startup");
}

// Run values go from HKLM and HKCU; other values and a missing key are left alone.
TEST_F(SetupItems, UnregStartrunRemovesBothRunValues) {
  std::string name = UniqueName("KelvoraRun");
  std::string other = UniqueName("OtherRun");
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    ASSERT_TRUE(RegWriteStringValue(root, kRunKey, name.c_str(), "C:\\K\\Kelvora.EXE", true));
    ASSERT_TRUE(RegWriteStringValue(root, kRunKey, other.c_str(), "C:\\other.exe", true));
  }
  clWinSetupUnregStartrun item;
  item.ValueName = name;
  EXPECT_EQ(item.DoStep(), 0);
  EXPECT_TRUE(item.IsFinished());
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    std::unique_ptr<TRegistry> reg(RegOpenKeyRO(root, kRunKey));
    ASSERT_TRUE(reg);
    EXPECT_FALSE(reg->ValueExists(name));
    EXPECT_TRUE(reg->ValueExists(other));
    DeleteRegValue(root, kRunKey, other.c_str());
  }
  // Nothing to remove is no failure.
  clWinSetupUnregStartrun again;
  again.ValueName = name;
  EXPECT_EQ(again.DoStep(), 0);
  EXPECT_TRUE(RemoveRunValue(HKEY_CURRENT_USER, name.c_str()));
}

// A refused write of the Uninstall entry is an error of the item: a key name longer
// than the registry allows cannot be created.
TEST_F(SetupItems, RegUninstallRefusedIsAnError) {
  clWinSetupRegUninstall item;
  item.KeyName = std::string(300, 'K');
  item.UninstallCommand = "C:\\K\\Uninstall.exe";
  EXPECT_NE(item.DoStep(), 0);
  EXPECT_FALSE(item.IsFinished());
  clWinSetupList list;
  list.AddRegUninstall(item.KeyName.c_str(), "C:\\K\\Uninstall.exe", "C:\\K\\Kelvora.EXE");
  EXPECT_NE(list.Run(), 0);
}

TEST_F(SetupItems, DwordValuesAndKeys) {
  std::string key = std::string("Software\\ORVU\\") + UniqueName("Test");
  DWORD n = 99;
  EXPECT_FALSE(RegReadDwordValue(HKEY_LOCAL_MACHINE, key.c_str(), "Version", &n));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(RegWriteDwordValue(HKEY_LOCAL_MACHINE, key.c_str(), "Version", 5, false));
  EXPECT_TRUE(RegWriteDwordValue(HKEY_LOCAL_MACHINE, key.c_str(), "Version", 20021, true));
  EXPECT_TRUE(RegReadDwordValue(HKEY_LOCAL_MACHINE, key.c_str(), "Version", &n));
  EXPECT_EQ(n, 20021u);
  EXPECT_TRUE(RegWriteStringValue(HKEY_LOCAL_MACHINE, key.c_str(), "Text", "x", false));
  EXPECT_FALSE(RegReadDwordValue(HKEY_LOCAL_MACHINE, key.c_str(), "Text", &n));  // not a DWORD
  EXPECT_TRUE(DeleteRegValue(HKEY_LOCAL_MACHINE, key.c_str(), "Text"));
  EXPECT_TRUE(DeleteRegValue(HKEY_LOCAL_MACHINE, key.c_str(), "Text"));  // already gone
  EXPECT_FALSE(DeleteRegValue(HKEY_LOCAL_MACHINE, (key + "\\none").c_str(), "Text"));
  EXPECT_TRUE(RegWriteDwordValue(HKEY_LOCAL_MACHINE, (key + "\\Sub\\Deeper").c_str(), "x", 1, true));
  EXPECT_TRUE(DeleteRegKey(HKEY_LOCAL_MACHINE, key.c_str()));
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.KeyExists(key));
  EXPECT_TRUE(DeleteRegKey(HKEY_LOCAL_MACHINE, key.c_str()));
  // An empty key names the root: nothing is deleted.
  EXPECT_TRUE(DeleteRegKey(HKEY_LOCAL_MACHINE, ""));
  EXPECT_TRUE(reg.KeyExists("Software"));
}

}  // namespace
