/*
 * Composes the path of an ini file beside the running program and reads one value from it. The
 * getters that depend on the language take the current code from the message system and go through
 * InfoIniRead, which tries two files in turn. The about lines and the help file name read a single
 * file instead. An empty string is the one sign of failure and passes through each step unchanged.
 */
#include "common/Infoiniutil.h"

#include <windows.h>

#include "common/Clsystemapi.h"
#include "common/Msgutil.h"
#include "ui/Inifile.h"
#include "ui/Pathutil.h"

namespace {

// Building a std::string from a null pointer is not allowed, so null becomes empty text here.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

std::string GetProgramFolderA() {
  char path[1024] = {};
  DWORD n = SystemApi.GetModuleFileNameA(nullptr, path, sizeof(path));
  // A path that does not fit is cut and the buffer size returned, so 1024 is refused just like 0.
  if (n == 0 || n >= sizeof(path)) return std::string();
  return ExtractFilePath(path);
}

std::string GetInfoIniPath(const char* languageCode) {
  // Without the program's folder a bare name would be looked up in the Windows folder.
  std::string folder = GetProgramFolderA();
  if (folder.empty()) return folder;
  return folder + "Info" + Text(languageCode) + ".Ini";
}

std::string IniReadValue(const std::string& path, const char* section, const char* key) {
  if (path.empty()) return std::string();
  return TIniFile(path).ReadString(Text(section), Text(key), "");
}

std::string InfoIniRead(const char* languageCode, const char* section, const char* key) {
  std::string value = IniReadValue(GetInfoIniPath(languageCode), section, key);
  // A key that is present but empty in the language file also leads here, so it cannot hide the
  // text in Info.Ini.
  if (value.empty()) value = IniReadValue(GetInfoIniPath(nullptr), section, key);
  return value;
}

std::string GetInfoUrl() { return InfoIniRead(GetMsgLanguageString().c_str(), "ABOUT", "URL"); }

std::string GetInfoAboutLines(const char* languageCode) {
  std::string path = GetInfoIniPath(languageCode);
  std::string text;
  for (int i = 1;; ++i) {
    std::string line = IniReadValue(path, "ABOUT", ("INFO" + std::to_string(i)).c_str());
    if (line.empty()) break;
    // CR LF goes only between lines, as the first one is taken alone. With INFO1, INFO2 and INFO4
    // filled, the gap at INFO3 ends the text after two lines.
    text = i == 1 ? line : text + "\r\n" + line;
  }
  return text;
}

std::string GetInfoAboutText() {
  std::string text = GetInfoAboutLines(GetMsgLanguageString().c_str());
  return text.empty() ? GetInfoAboutLines("ENG") : text;
}

std::string GetInfoAboutLogo() { return InfoIniRead(GetMsgLanguageString().c_str(), "ABOUT", "LOGO"); }

std::string GetInfoLoadingLogo() { return InfoIniRead(GetMsgLanguageString().c_str(), "Loading", "LOGO"); }

std::string GetInfoMainLogo() { return InfoIniRead(GetMsgLanguageString().c_str(), "Main", "LOGO"); }

std::string GetInfoHelpFile(const char* languageCode) {
  return IniReadValue(GetInfoIniPath(languageCode), "Help", "CHM");
}
