// The branding files: optional ini files next to the running program, "Info.Ini" and
// "Info<language code>.Ini" (InfoENG.Ini, InfoDEU.Ini, ...), naming the about texts,
// the logos of the loading, main and about windows, and the help file. Every value
// defaults to the empty string. Nothing is kept: every value is read when it is needed.
#pragma once

#include <string>

// The running program's folder, with its trailing backslash.
std::string GetProgramFolderA();
// <program folder>Info<code>.Ini, or <program folder>Info.Ini for a null or empty code.
std::string GetInfoIniPath(const char* languageCode);
// The value in that file; "" when the path is empty or the file, section or key is missing.
std::string IniReadValue(const std::string& path, const char* section, const char* key);
// The value from Info<code>.Ini, else from Info.Ini, else "".
std::string InfoIniRead(const char* languageCode, const char* section, const char* key);
// The web address of the about window, in the current language's file or Info.Ini.
std::string GetInfoUrl();
// The about lines INFO1, INFO2, ... of section ABOUT of that language's file alone, read
// until the first empty one and joined with CR LF; "" when INFO1 is empty.
std::string GetInfoAboutLines(const char* languageCode);
// The about lines of the current language, else those of InfoENG.Ini (not Info.Ini).
std::string GetInfoAboutText();
// The logo pictures of the about, loading and main windows, in the current language's
// file or Info.Ini.
std::string GetInfoAboutLogo();
std::string GetInfoLoadingLogo();
std::string GetInfoMainLogo();
// The help file name of section Help, key CHM, in that one file (no fallback).
std::string GetInfoHelpFile(const char* languageCode);
