// Test helper: why a test could not make a file or folder, for its failure message.
// Wine maps Windows names to Unix ones through the character set of the Unix locale it
// runs under: under a locale that is not UTF-8 every name with a character outside
// ASCII fails (as an invalid name, or as a path not found), and the message then names
// the locale as the cause. Wine passes the Unix environment on, LANG and LC_* with it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>

// The Unix locale of the character set, as the environment names it ("" is the C
// locale, plain ASCII).
inline std::string UnixLocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    char value[256];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof(value));
    if (n > 0 && n < sizeof(value)) return value;
  }
  return "";
}

inline std::string FileNameFailure(const std::wstring& path, DWORD error) {
  std::string text = "error " + std::to_string(error);
  if (std::all_of(path.begin(), path.end(), [](wchar_t c) { return c < 0x80; })) return text;
  std::string locale = UnixLocaleName(), lower = locale;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (lower.find("utf-8") == std::string::npos && lower.find("utf8") == std::string::npos) {
    std::string under = locale.empty() ? "no LANG, LC_CTYPE or LC_ALL (the C locale, plain ASCII)" : "'" + locale + "'";
    text += ": the cause is the locale. The name has characters outside ASCII, which Wine refuses while its "
            "Unix locale is not UTF-8, and it runs under " + under +
            "; scripts/wine-run.sh gives it C.UTF-8 when the caller's locale is not UTF-8";
  } else {
    text += " (Wine's Unix locale: " + locale + ")";
  }
  return text;
}
