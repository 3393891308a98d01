/*
 * Fills the setup list: an Add method checks its texts, creates one item, sets its fields and
 * hands it to the base list, which runs it later. Derived lists override the hooks and call these
 * factories. The install folder and product name are copied into items as they are added, so both
 * must be set first; a later change does not reach items already listed. An unknown system folder
 * travels as an empty string, which shortcut and VxD installs turn into ERROR_PATH_NOT_FOUND and
 * deletes by path turn into no item.
 */
#include "installer/Clwinsetuplist.h"

#include <shlobj.h>

#include <new>

#include "common/Folderutil.h"
#include "common/Infoiniutil.h"
#include "common/Winverutil.h"
#include "installer/Clwinsetupfileitems.h"
#include "installer/Clwinsetupinstallsys.h"
#include "installer/Clwinsetupinstallvxd.h"
#include "installer/Clwinsetupregitems.h"
#include "installer/Clwinsetupstopapp.h"
#include "installer/Clwinsetupuninstallbasesys.h"
#include "installer/Clwinsetupuninstallvxd.h"
#include "installer/Setupmsgutil.h"

namespace {

bool IsEmpty(const char* text) { return !text || !*text; }

// A text as a string; empty for null (also a folder function's scratch-buffer result
// when it has none).
std::string Text(const char* text) { return text ? text : ""; }

// The all-users folder on the NT family when it can be found, else the user's.
std::string AllUsersOrUserFolder(int common, int user) {
  // The common folder ids are meant for the NT family, so Windows 98 and ME go straight to the
  // user's folder.
  if (IsWindowsNt()) {
    std::string folder = Text(GetSpecialFolderA(common));
    if (!folder.empty()) return folder;
  }
  return Text(GetSpecialFolderA(user));
}

// "{folder}\{name}.LNK"; empty when the folder is unknown.
std::string LinkPath(const std::string& folder, const char* name) {
  // The empty folder is passed on as it is: with a backslash and name added, it would become a
  // path at the root of the current drive. A folder C:\Desk and the name Tool give
  // C:\Desk\Tool.LNK.
  return folder.empty() ? folder : folder + "\\" + Text(name) + ".LNK";
}

// "{folder}\{group}"; empty when the folder is unknown.
std::string GroupFolder(const char* group) {
  std::string programs = clWinSetupList::GetProgramsFolder();
  // An empty group yields the Programs folder itself with a trailing backslash, which is why
  // AddRemoveProgramsGroup checks the group before calling.
  return programs.empty() ? programs : programs + "\\" + Text(group);
}

// Creates an item, lets fill set its fields and adds it to the list.
template <class T, class Fill>
int AppendNew(clSetupList* list, Fill fill) {
  T* item = new (std::nothrow) T();
  if (!item) return kSetupNoMemory;
  // The fields must be set before AddItem, because the duplicate check compares key fields such as
  // Title or DriverName. The lambdas capture by reference, which holds because fill runs before
  // AppendNew returns.
  fill(item);
  // The item is not used after this call, since the list may have dropped it as a duplicate.
  list->AddItem(item);
  return 0;
}

// The leading null runs the files of no language through the same loop, so an override of
// AddLanguageFiles must accept a null code.
const char* const kLanguageCodes[] = {nullptr, "ENG", "CHT", "CHS", "JPN", "KOR", "DEU",
                                      "FRA",   "ESN", "ITA", "PTG", "TRK", "THA", "PLK"};

}  // namespace

// Handlers of the program's own windows can run in here, between two steps of a run.
void clWinSetupList::OnStep() { ProcessPendingMessages(); }

int clWinSetupList::AddAllLanguageFiles() {
  for (const char* code : kLanguageCodes) {
    int rc = AddLanguageFiles(code);
    // Stops at the first failure; items added for earlier languages stay in the list.
    if (rc != 0) return rc;
  }
  return 0;
}

int clWinSetupList::AddDriverForOs() {
  switch (GetWindowsVersion()) {
    case kWindows98:
    case kWindowsMe:
      return AddWin9xDriver();
    case kWindows2000:
    case kWindowsXp:
    case kWindowsVista:
      return AddNtDriver();
    case kWindowsXpX64:
      return AddXp64Driver();
    case kWindowsVistaX64:
      return AddVista64Driver();
    case kWindowsXpIa64:
    case kWindowsVistaIa64:
      return AddIa64Driver();
    default:
      return 0;
  }
}

int clWinSetupList::AddStopApp(const char* windowTitle) {
  if (IsEmpty(windowTitle)) return 0;
  return AppendNew<clWinSetupStopApp>(this, [&](clWinSetupStopApp* item) { item->Title = windowTitle; });
}

int clWinSetupList::AddCopyFile(const char* destination, const char* source) {
  return AppendNew<clWinSetupCopyFile>(this, [&](clWinSetupCopyFile* item) {
    item->Destination = Text(destination);
    item->Source = Text(source);
  });
}

int clWinSetupList::AddSetupFolderFile(const char* fileName) {
  if (IsEmpty(fileName)) return 0;
  // The program folder is joined without a separator, so it must end in a backslash; the install
  // folder is kept without one and gets it here. An install folder C:\App and the file a.dll give
  // C:\App\a.dll as the destination.
  std::string source = GetProgramFolderA() + fileName;
  std::string destination = installFolder_ + "\\" + fileName;
  return AddCopyFile(destination.c_str(), source.c_str());
}

int clWinSetupList::AddImage(const char* path, uint32_t resourceId) {
  if (IsEmpty(path)) return 0;
  return AppendNew<clWinSetupCreateImage>(this, [&](clWinSetupCreateImage* item) {
    item->Path = path;
    item->ResourceId = resourceId;
  });
}

int clWinSetupList::AddRegUninstall(const char* keyName, const char* uninstallCommand, const char* displayIcon) {
  // Both texts are needed for a useful entry; the icon is optional and may be null.
  if (IsEmpty(keyName) || IsEmpty(uninstallCommand)) return 0;
  return AppendNew<clWinSetupRegUninstall>(this, [&](clWinSetupRegUninstall* item) {
    item->KeyName = keyName;
    item->UninstallCommand = uninstallCommand;
    item->DisplayIcon = Text(displayIcon);
  });
}

int clWinSetupList::AddShortcutItem(const char* folder, const char* name, const char* target, bool openToUsers) {
  // A shortcut whose folder the system cannot name would land in a wrong place.
  if (IsEmpty(folder)) return ERROR_PATH_NOT_FOUND;
  return AppendNew<clWinSetupCreateShortcut>(this, [&](clWinSetupCreateShortcut* item) {
    item->Folder = folder;
    item->Name = Text(name);
    item->Target = Text(target);
    item->OpenToUsers = openToUsers;
  });
}

int clWinSetupList::AddShortcut(const char* folder, const char* name, const char* target) {
  return AddShortcutItem(folder, name, target, false);
}

int clWinSetupList::AddProgramsShortcut(const char* group, const char* name, const char* target) {
  // The temporary string lives until the call returns, and the item keeps its own copy of the
  // text.
  return AddShortcut(GroupFolder(group).c_str(), name, target);
}

int clWinSetupList::AddDesktopShortcut(const char* name, const char* target) {
  return AddShortcut(GetDesktopFolder().c_str(), name, target);
}

int clWinSetupList::AddStartupShortcut(const char* name, const char* target) {
  // The only caller that sets OpenToUsers; the other shortcuts pass through AddShortcut with
  // false.
  return AddShortcutItem(GetStartupFolder().c_str(), name, target, true);
}

int clWinSetupList::AddVxd(const char* driverName, int version, uint32_t resourceId) {
  std::string path = GetVxdPath(driverName);
  // Checked before an item exists, because the item's first step tests for a file at this very
  // path.
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  return AppendNew<clWinSetupInstallVxd>(this, [&](clWinSetupInstallVxd* item) {
    item->DriverName = Text(driverName);
    item->ProductName = productName_;
    item->Version = version;
    item->ResourceId = resourceId;
    item->VxdPath = path;
  });
}

int clWinSetupList::AddSysDriver(const char* driverName, const char* folder, int version, uint32_t resourceId) {
  return AppendNew<clWinSetupInstallSys>(this, [&](clWinSetupInstallSys* item) {
    item->DriverName = Text(driverName);
    item->ProductName = productName_;
    item->Version = version;
    item->ResourceId = resourceId;
    // Relative to the Windows folder, which GetDriverPath puts in front: the folder
    // system32\drivers and the name Abc give system32\drivers\Abc.SYS. AddUninstallSys looks under
    // the system folder's drivers directory, so another folder here would leave a file that the
    // removal does not find.
    item->RelativePath = Text(folder) + "\\" + Text(driverName) + ".SYS";
    item->Group = "Base";
    item->StartType = SERVICE_SYSTEM_START;
  });
}

int clWinSetupList::AddUnregStartrun(const char* valueName) {
  if (IsEmpty(valueName)) return 0;
  return AppendNew<clWinSetupUnregStartrun>(this, [&](clWinSetupUnregStartrun* item) { item->ValueName = valueName; });
}

int clWinSetupList::AddDeleteFile(const char* path) {
  // The other delete factories end here, so an empty path from LinkPath adds nothing and still
  // returns 0.
  if (IsEmpty(path)) return 0;
  return AppendNew<clWinSetupDeleteFile>(this, [&](clWinSetupDeleteFile* item) { item->Path = path; });
}

int clWinSetupList::AddDeleteInstalledFile(const char* fileName) {
  if (IsEmpty(fileName)) return 0;
  // Needs the install folder to be set: without it the path would start with the backslash alone.
  return AddDeleteFile((installFolder_ + "\\" + fileName).c_str());
}

// The delete factories below add nothing when the system cannot name the folder:
// there is nothing of ours to delete then.
int clWinSetupList::AddDeleteDesktopShortcut(const char* name) {
  return AddDeleteFile(LinkPath(GetDesktopFolder(), name).c_str());
}

int clWinSetupList::AddDeleteStartupShortcut(const char* name) {
  return AddDeleteFile(LinkPath(GetStartupFolder(), name).c_str());
}

int clWinSetupList::AddDeleteProgramsShortcut(const char* group, const char* name) {
  return AddDeleteFile(LinkPath(GroupFolder(group), name).c_str());
}

int clWinSetupList::AddRemoveFolder(const char* path) {
  if (IsEmpty(path)) return 0;
  return AppendNew<clWinSetupRemoveFolder>(this, [&](clWinSetupRemoveFolder* item) { item->Path = path; });
}

int clWinSetupList::AddRemoveProgramsGroup(const char* group) {
  // Without a group the Programs menu itself would be named.
  if (IsEmpty(group)) return 0;
  return AddRemoveFolder(GroupFolder(group).c_str());
}

int clWinSetupList::AddUninstallVxd(const char* driverName) {
  return AppendNew<clWinSetupUninstallVxd>(this, [&](clWinSetupUninstallVxd* item) {
    item->DriverName = Text(driverName);
    item->ProductName = productName_;
    // The path may be empty when the Windows folder is unknown; the item is added all the same, as
    // it also has the use record to remove.
    item->FilePath = GetVxdPath(driverName);
  });
}

int clWinSetupList::AddUninstallSys(const char* driverName) {
  return AppendNew<clWinSetupUninstallBaseSys>(this, [&](clWinSetupUninstallBaseSys* item) {
    // A null name becomes an empty one, which the item's first step refuses with kSetupInitFailed.
    item->DriverName = Text(driverName);
    item->ProductName = productName_;
    item->FilePath = GetSysPath(driverName);
  });
}

std::string clWinSetupList::GetVxdPath(const char* driverName) {
  std::string windows = Text(GetWindowsDirA());
  return windows.empty() ? windows : windows + "\\system\\" + Text(driverName) + ".VXD";
}

std::string clWinSetupList::GetSysPath(const char* driverName) {
  std::string system = Text(GetSystemDirA());
  return system.empty() ? system : system + "\\drivers\\" + Text(driverName) + ".SYS";
}

std::string clWinSetupList::GetDesktopFolder() {
  // Creating and deleting a desktop shortcut both ask here, so the uninstall looks in the folder
  // that the install chose by the same rule.
  return AllUsersOrUserFolder(CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY);
}

std::string clWinSetupList::GetProgramsFolder() {
  return AllUsersOrUserFolder(CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS);
}

// The choice between all users and the current user is left to GetStartupFolderA.
std::string clWinSetupList::GetStartupFolder() { return Text(GetStartupFolderA()); }
