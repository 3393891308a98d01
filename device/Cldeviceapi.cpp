#include "device/Cldeviceapi.h"

#include <cstring>

namespace {

// On Windows 98 and ME a driver's memory lies in the system arena, which every process
// can read; a range that is not mapped (a stale or damaged address) is refused instead
// of faulting.
BOOL WINAPI ReadDriverMemory(DWORD address, LPVOID buffer, DWORD size) {
  if (!buffer || address == 0 || address + size < address) return FALSE;
  const void* source = reinterpret_cast<const void*>(static_cast<uintptr_t>(address));
  if (size != 0 && IsBadReadPtr(source, size)) return FALSE;
  memcpy(buffer, source, size);
  return TRUE;
}

}  // namespace

clDeviceApi DeviceApi = {
    ::CreateFileA,
    ::CloseHandle,
    ::DeviceIoControl,
    ::ReadFile,
    ::WriteFile,
    ::DeleteFileA,
    ::CreateEventA,
    ::SetupDiGetClassDevsA,
    ::SetupDiEnumDeviceInfo,
    ::SetupDiEnumDeviceInterfaces,
    ::SetupDiGetDeviceInterfaceDetailA,
    ::SetupDiDestroyDeviceInfoList,
    ::GetLogicalDrives,
    ::GetDriveTypeA,
    ::QueryDosDeviceA,
    ::GetDiskFreeSpaceExA,
    ::RegisterDeviceNotificationA,
    ::UnregisterDeviceNotification,
    ReadDriverMemory,
};
