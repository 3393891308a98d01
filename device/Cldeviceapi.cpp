#include "device/Cldeviceapi.h"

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
};
