/*
 * Fills the table of replaceable system calls with the real functions.
 */
#include "common/Clsystemapi.h"

#include <objbase.h>
#include <ras.h>

// The values are matched to the slots by position, so their order must follow the member order of
// clSystemApi.
clSystemApi SystemApi = {
    ::LoadLibraryA,         ::GetProcAddress,       ::FreeLibrary,         ::GetVersionExA,
    ::GetSystemInfo,        ::GetTickCount,         ::GetWindowsDirectoryA, ::GetWindowsDirectoryW,
    ::GetSystemDirectoryA,  ::RasGetErrorStringW,   ::GetSystemDefaultLCID, ::GetLocaleInfoA,
    ::GetModuleFileNameA,
    ::SystemParametersInfoA, ::MessageBoxW,
    ::RegOpenKeyExA,        ::RegQueryValueExA,     ::RegCloseKey,
    ::Shell_NotifyIconA,
    ::LookupAccountNameA,   ::SetFileSecurityA,     ::SetFileSecurityW,     ::CoCreateInstance,
};
