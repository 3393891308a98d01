/*
 * Reduces what the system reports about its version and processor to one small code, and derives
 * the family test and the display name from that code. GetWindowsVersion caches the result of
 * DetectWindowsVersion, which consults the processor architecture only for 5.2 and later systems.
 * Both caches are plain globals with no lock around them.
 */
#include "common/Winverutil.h"

#include "common/Clsystemapi.h"
#include "common/Sysapiutil.h"

namespace {

// Marks the cache below as empty.
const WORD kArchitectureNotKnown = 0xFFFF;

int versionCode = kWindowsUnknown;
WORD architecture = kArchitectureNotKnown;

// The code of an NT-family 5.x or later system by its processor.
int ByProcessor(int x86, int amd64, int ia64) {
  switch (GetProcessorArchitecture()) {
    case PROCESSOR_ARCHITECTURE_IA64: return ia64;
    case PROCESSOR_ARCHITECTURE_AMD64: return amd64;
    default: return x86;
  }
}

}  // namespace

bool IsServerEdition() {
  OSVERSIONINFOEXA info = {};
  // The size tells the call that the longer structure is passed; where the call fails, the answer
  // is false.
  info.dwOSVersionInfoSize = sizeof(info);
  return SystemApi.GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)) &&
         info.wProductType == VER_NT_SERVER;
}

WORD GetProcessorArchitecture() {
  if (architecture == kArchitectureNotKnown) {
    SYSTEM_INFO info = {};
    // The native call comes first because GetSystemInfo describes the emulated x86 processor to a
    // 32-bit program on 64-bit Windows.
    if (!ApiGetNativeSystemInfo(&info)) SystemApi.GetSystemInfo(&info);
    architecture = info.wProcessorArchitecture;
  }
  return architecture;
}

bool Is64BitWindows() {
  WORD a = GetProcessorArchitecture();
  return a == PROCESSOR_ARCHITECTURE_IA64 || a == PROCESSOR_ARCHITECTURE_AMD64;
}

int DetectWindowsVersion() {
  // A failed call leaves platform 0, which is not recognised.
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  SystemApi.GetVersionExA(&info);
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
      if (info.dwMajorVersion != 4) return kWindowsUnknown;
      if (info.dwMinorVersion == 0) return kWindows95;
      if (info.dwMinorVersion == 10) return kWindows98;
      return kWindowsMe;
    case VER_PLATFORM_WIN32_NT:
      if (info.dwMajorVersion <= 4) return kWindowsNt;
      if (info.dwMajorVersion == 5) {
        if (info.dwMinorVersion == 0) return kWindows2000;
        if (info.dwMinorVersion == 1) return kWindowsXp;
        return ByProcessor(kWindowsXp, kWindowsXpX64, kWindowsXpIa64);
      }
      // Major version 6 and above all land here: 6.1 on AMD64 gives kWindowsVistaX64 (9).
      return ByProcessor(kWindowsVista, kWindowsVistaX64, kWindowsVistaIa64);
    default:
      return kWindowsUnknown;
  }
}

int GetWindowsVersion() {
  if (versionCode == kWindowsUnknown) versionCode = DetectWindowsVersion();
  return versionCode;
}

bool IsWindowsNt() {
  int code = GetWindowsVersion();
  // Codes 1 to 3, the 9x family, lie between NT (0) and 2000 (4), so one comparison cannot
  // separate the families.
  return code == kWindowsNt || code >= kWindows2000;
}

const wchar_t* GetWindowsVersionName() {
  // Indexed by the version code: the order must follow the enum.
  static const wchar_t* const names[] = {
      L"Windows NT",    L"Windows 95",       L"Windows 98",        L"Windows ME",
      L"Windows 2000",  L"Windows XP",       L"Windows XP (x64)",  L"Windows XP (ia64)",
      L"Windows Vista", L"Windows Vista (x64)", L"Windows Vista (ia64)",
  };
  int code = GetWindowsVersion();
  if (code < 0 || code > kWindowsVistaIa64) return L"This Windows version";
  return names[code];
}

void ResetWindowsVersionCache() {
  versionCode = kWindowsUnknown;
  architecture = kArchitectureNotKnown;
}
