// The device class branch of the registry on the simulated machine: the "DriverDesc"
// of every node's driver key, read through the SystemApi registry slots. Keys outside
// that branch go to the real registry.
#pragma once

#include <windows.h>

struct clSimRegistry {
  static LONG WINAPI RegOpenKeyExA(HKEY root, LPCSTR key, DWORD options, REGSAM access, PHKEY result);
  static LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
  static LONG WINAPI RegCloseKey(HKEY key);
};
