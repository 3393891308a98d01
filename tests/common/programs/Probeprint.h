// Output of the probe programs that the sweep scripts run: "key=value" lines.
#pragma once

#include <windows.h>

#include <cstdio>

// Prints key=text with the UTF-16 text in UTF-8; "(null)" for null.
inline void PrintWide(const char* key, const wchar_t* text) {
  char utf8[4096] = "(null)";
  if (text) WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr);
  printf("%s=%s\n", key, utf8);
}
