// The Windows version code that every subsystem uses to choose between the NT-family
// and the Windows 9x code paths, the processor architecture, and the version names of
// the message "%s does not support %s !".
#pragma once

#include <windows.h>

// Windows version codes.
enum : int {
  kWindowsUnknown = -1,
  kWindowsNt = 0,  // NT 4.0 and earlier
  kWindows95 = 1,
  kWindows98 = 2,
  kWindowsMe = 3,
  kWindows2000 = 4,
  kWindowsXp = 5,  // also 5.2 on x86 (Server 2003)
  kWindowsXpX64 = 6,
  kWindowsXpIa64 = 7,
  kWindowsVista = 8,  // 6.0 and every later version on x86
  kWindowsVistaX64 = 9,
  kWindowsVistaIa64 = 10,
};

// True when the system is a server edition (product type VER_NT_SERVER); a domain
// controller does not count.
bool IsServerEdition();
// The 16-bit processor architecture of the system information (0 x86, 6 IA64,
// 9 AMD64), from GetNativeSystemInfo when it exists, else GetSystemInfo. Cached.
WORD GetProcessorArchitecture();
// True for IA64 and AMD64.
bool Is64BitWindows();
// The version code as the system reports it now (not cached).
int DetectWindowsVersion();
// The cached version code; an unrecognised system (-1) is examined again on every call.
int GetWindowsVersion();
// True for codes 0 and 4 to 10; an unrecognised system takes the Windows 9x paths.
bool IsWindowsNt();
// "Windows 98", "Windows XP (x64)", ... of the current code; "This Windows version"
// for -1.
const wchar_t* GetWindowsVersionName();

// Forgets the cached version code and architecture so that the next call asks the
// system again. The programs never call it: the system does not change under a running
// program. Tests call it between cases that give the program another Windows.
void ResetWindowsVersionCache();
