#include "device/Cldeviceapi.h"

clDeviceApi DeviceApi = {
    ::CreateFileA,
    ::CloseHandle,
    ::DeviceIoControl,
    ::ReadFile,
    ::WriteFile,
    ::DeleteFileA,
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
