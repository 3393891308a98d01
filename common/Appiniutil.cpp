/*
 * Turns the platform's data folder into the path of the settings file and passes single values
 * through a short-lived TIniFile. The path is worked out afresh for each access, and an empty
 * string coming up from DataFolder is the failure sign that the callers test for. Booleans and
 * integers are written as text through AppIniWriteString, so folder creation and the access grant
 * happen in one place.
 */
#include "common/Appiniutil.h"

#include <windows.h>
#include <shlobj.h>

#include "common/Fileutil.h"
#include "common/Folderutil.h"
#include "common/Securityutil.h"
#include "common/Winverutil.h"
#include "ui/Inifile.h"
#include "ui/Pathutil.h"

namespace {

// The application-data folder of the platform; empty when it cannot be had.
std::string DataFolder() {
  const char* folder = GetSpecialFolderA(IsWindowsNt() ? CSIDL_COMMON_APPDATA : CSIDL_APPDATA);
  return folder ? std::string(folder) : std::string();
}

// Turns null into an empty string, because building a std::string from a null pointer is
// undefined.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

std::string GetAppDataPath(const char* name) {
  std::string data = DataFolder();
  if (data.empty()) return data;
  return data + "\\" + kMakerFolderName + "\\" + Text(name);
}

std::string GetAppIniPath() {
  std::string folder = GetAppDataPath(kAppIniName);
  if (folder.empty()) return folder;
  return folder + "\\" + kAppIniName + ".ini";
}

void CreateAppDataFolder() {
  std::string data = DataFolder();
  if (data.empty()) return;
  std::string maker = data + "\\" + kMakerFolderName + "\\";
  std::string product = maker + kAppIniName + "\\";
  ForceFolderA(product.c_str());
  if (IsWindowsNt()) {
    GrantUsersFullAccessA(maker.c_str());
    GrantUsersFullAccessA(product.c_str());
  }
}

std::string AppIniReadString(const char* section, const char* key, const char* def) {
  std::string path = GetAppIniPath();
  if (path.empty() || !FileExists(path)) return Text(def);
  return TIniFile(path).ReadString(Text(section), Text(key), Text(def));
}

bool AppIniReadBool(const char* section, const char* key, bool def) {
  // The default travels as text, so a missing value and a stored one pass through the same
  // comparison.
  std::string text = AppIniReadString(section, key, def ? "TRUE" : "FALSE");
  return lstrcmpiA(text.c_str(), "TRUE") == 0;
}

int AppIniReadInteger(const char* section, const char* key, int def) {
  std::string path = GetAppIniPath();
  if (path.empty() || !FileExists(path)) return def;
  return TIniFile(path).ReadInteger(Text(section), Text(key), def);
}

void AppIniWriteString(const char* section, const char* key, const char* value) {
  std::string path = GetAppIniPath();
  if (path.empty()) return;
  CreateAppDataFolder();
  // The temporary TIniFile is destroyed at the end of this statement, before the grant below,
  // which needs the file to exist.
  TIniFile(path).WriteString(Text(section), Text(key), Text(value));
  GrantUsersFullAccessA(path.c_str());
}

void AppIniWriteBool(const char* section, const char* key, bool value) {
  AppIniWriteString(section, key, value ? "TRUE" : "FALSE");
}

void AppIniWriteInteger(const char* section, const char* key, int value) {
  AppIniWriteString(section, key, std::to_string(value).c_str());
}
