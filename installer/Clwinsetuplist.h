// The Windows setup list, base of the install and uninstall lists of the product: the
// install folder, the product's registry name, one hook per Windows family for the
// driver items, one hook per message language for the side files, and the factories
// that create, fill and append the items (each returns 0, also for an item dropped as
// a duplicate or not added because a text it needs is empty, or kSetupNoMemory).
// Between the steps of a run the program's window messages are processed.
//
// Calling order: construct, set the install folder and product name, Build, add
// further items, Run, destroy.
#pragma once

#include <cstdint>
#include <string>

#include "installer/Clsetuplist.h"

class clWinSetupList : public clSetupList {
 public:
  clWinSetupList() = default;

  // Folder of the installed programs, without a trailing backslash.
  const std::string& InstallFolder() const { return installFolder_; }
  void SetInstallFolder(const std::string& folder) { installFolder_ = folder; }
  // The product's registry name, under which the driver items record their use.
  const std::string& ProductName() const { return productName_; }
  void SetProductName(const std::string& name) { productName_ = name; }

  // Processes the program's pending window messages.
  void OnStep() override;

  // Driver hooks by Windows family (see AddDriverForOs); the NT-family hooks fall back
  // from ia64 to Vista x64, to XP x64, to x86.
  virtual int AddWin9xDriver() { return 0; }
  virtual int AddNtDriver() { return 0; }
  virtual int AddXp64Driver() { return AddNtDriver(); }
  virtual int AddVista64Driver() { return AddXp64Driver(); }
  virtual int AddIa64Driver() { return AddVista64Driver(); }
  // The side files of one message language (null: those of no language).
  virtual int AddLanguageFiles(const char* languageCode) { return 0; }
  // Clears the list and adds every item of the install or uninstall.
  virtual int Build() { return 0; }

  // AddLanguageFiles for no language, then ENG, CHT, CHS, JPN, KOR, DEU, FRA, ESN, ITA,
  // PTG, TRK, THA and PLK; the first non-zero result.
  int AddAllLanguageFiles();
  // The driver hook of the running Windows: 98 and ME AddWin9xDriver; 2000, XP and
  // Vista on x86 AddNtDriver; XP x64 AddXp64Driver; Vista x64 AddVista64Driver; the
  // ia64 editions AddIa64Driver; any other version nothing (0).
  int AddDriverForOs();

  // Factories (8-bit texts).
  int AddStopApp(const char* windowTitle);
  int AddCopyFile(const char* destination, const char* source);
  // {running program's folder}{name} to {install folder}\{name}.
  int AddSetupFolderFile(const char* fileName);
  int AddImage(const char* path, uint32_t resourceId);
  int AddRegUninstall(const char* keyName, const char* uninstallCommand, const char* displayIcon);
  int AddShortcut(const char* folder, const char* name, const char* target);
  int AddProgramsShortcut(const char* group, const char* name, const char* target);
  int AddDesktopShortcut(const char* name, const char* target);
  // The autostart shortcut, which is opened to the Users group.
  int AddStartupShortcut(const char* name, const char* target);
  int AddVxd(const char* driverName, int version, uint32_t resourceId);
  int AddSysDriver(const char* driverName, const char* folder, int version, uint32_t resourceId);
  int AddUnregStartrun(const char* valueName);
  int AddDeleteFile(const char* path);
  int AddDeleteInstalledFile(const char* fileName);
  int AddDeleteDesktopShortcut(const char* name);
  int AddDeleteStartupShortcut(const char* name);
  int AddDeleteProgramsShortcut(const char* group, const char* name);
  int AddRemoveFolder(const char* path);
  int AddRemoveProgramsGroup(const char* group);
  int AddUninstallVxd(const char* driverName);
  int AddUninstallSys(const char* driverName);

  // {Windows folder}\system\{name}.VXD.
  static std::string GetVxdPath(const char* driverName);
  // {system folder}\drivers\{name}.SYS.
  static std::string GetSysPath(const char* driverName);
  // The folders of the shortcuts: the all-users ones on the NT family when they can be
  // found, else the user's. Empty when none can be found.
  static std::string GetDesktopFolder();
  static std::string GetProgramsFolder();
  static std::string GetStartupFolder();

 private:
  int AddShortcutItem(const char* folder, const char* name, const char* target, bool openToUsers);

  std::string installFolder_;
  std::string productName_;
};
