#include "common/Shortcututil.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <string>

#include "common/Clsystemapi.h"
#include "common/Fileutil.h"
#include "common/Folderutil.h"
#include "common/Securityutil.h"
#include "ui/Pathutil.h"

namespace {

// The error to report for a failed call of the link object.
DWORD ShellLinkError(HRESULT hr) {
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32 && HRESULT_CODE(hr) != 0) return HRESULT_CODE(hr);
  return static_cast<DWORD>(hr);
}

std::string LinkPath(const char* folder, const char* linkName) {
  return std::string(folder) + "\\" + linkName + ".LNK";
}

// The link path in the startup folder; empty when there is no startup folder.
std::string StartupLinkPath(const char* linkName) {
  const char* folder = GetStartupFolderA();
  return folder && *folder ? LinkPath(folder, linkName) : std::string();
}

std::wstring ToWide(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], n);
  wide.resize(n - 1);
  return wide;
}

// Writes the link through the shell's link object. 0, or the error of the call that failed.
DWORD WriteLink(const char* target, const std::string& workingFolder, const std::wstring& linkPath) {
  HRESULT init = CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  HRESULT hr = SystemApi.CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link));
  if (SUCCEEDED(hr)) {
    link->SetPath(target);
    link->SetWorkingDirectory(workingFolder.c_str());
    link->SetShowCmd(0);
    link->SetIconLocation(target, 0);
    IPersistFile* file = nullptr;
    hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
      hr = file->Save(linkPath.c_str(), TRUE);
      // Only S_OK counts as written.
      if (hr == S_FALSE) hr = E_FAIL;
      file->Release();
    }
    link->Release();
  }
  // A thread whose COM was set up otherwise (another apartment model) keeps it as it was.
  if (SUCCEEDED(init)) CoUninitialize();
  return SUCCEEDED(hr) ? 0 : ShellLinkError(hr);
}

// The shell folders that every user of the PC shares.
const int kAllUsersFolders[] = {CSIDL_COMMON_STARTUP, CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_STARTMENU,
                                CSIDL_COMMON_DESKTOPDIRECTORY};

}  // namespace

bool IsInAllUsersFolderA(const char* path) {
  if (!path || !*path) return false;
  const std::wstring wide = ToWide(path);
  for (int csidl : kAllUsersFolders) {
    const char* folder = GetSpecialFolderA(csidl);
    if (folder && *folder && IsSameOrInsideFolderW(wide.c_str(), ToWide(folder).c_str())) return true;
  }
  return false;
}

void OpenShortcutToUsers(const char* linkPath) {
  if (!IsInAllUsersFolderA(linkPath)) GrantUsersFullAccessA(linkPath);
}

DWORD CreateShortcut(const char* target, const char* linkName, const char* folder) {
  if (!target || !linkName || !folder) return ERROR_INVALID_PARAMETER;
  DWORD rc = ForceFolderA(folder);
  if (rc != 0) return rc;
  std::string working = ExcludeTrailingBackslash(ExtractFilePath(target));
  return WriteLink(target, working, ToWide(LinkPath(folder, linkName)));
}

DWORD CreateStartupShortcut(const char* target, const char* linkName) {
  const char* found = GetStartupFolderA();
  if (!found || !*found || !linkName) return ERROR_PATH_NOT_FOUND;
  std::string folder = found;  // the folder text lives in a scratch buffer
  DWORD rc = CreateShortcut(target, linkName, folder.c_str());
  if (rc == 0) OpenShortcutToUsers(LinkPath(folder.c_str(), linkName).c_str());
  return rc;
}

void DeleteStartupShortcut(const char* linkName) {
  if (!linkName) return;
  std::string path = StartupLinkPath(linkName);
  if (!path.empty()) DeleteFileForceA(path.c_str());
}

bool StartupShortcutExists(const char* linkName) {
  if (!linkName) return false;
  std::string path = StartupLinkPath(linkName);
  return !path.empty() && FileExists(path);
}
