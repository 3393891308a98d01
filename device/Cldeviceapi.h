// The system entry points through which the device layer reaches devices: opening
// device names, device requests, positioned reads and writes, the device-installation
// functions of setupapi, the drive-letter queries and the device notifications. The
// table starts filled with the real functions; tests put a simulated machine in its
// place (clScopedOverride, common/Clsystemapi.h). Functions that are bound at run time
// by name (the configuration manager, HID.DLL, ASPI) are reached through the loader
// slots of SystemApi instead, so a test hands out its own modules there.
//
// Every call of the device layer that touches Windows goes through DeviceApi or
// SystemApi; nothing in device/ calls these functions directly.
#pragma once

#include <windows.h>
#include <setupapi.h>

struct clDeviceApi {
  // Device names and handles.
  HANDLE(WINAPI* CreateFileA)(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE templateFile);
  BOOL(WINAPI* CloseHandle)(HANDLE handle);
  BOOL(WINAPI* DeviceIoControl)(HANDLE handle, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                                DWORD outSize, LPDWORD returned, LPOVERLAPPED overlapped);
  BOOL(WINAPI* ReadFile)(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);
  BOOL(WINAPI* WriteFile)(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);
  // Unloads a dynamically loaded Windows 9x driver ("\\.\NAME").
  BOOL(WINAPI* DeleteFileA)(LPCSTR name);
  // The completion event of ASPI requests; it is closed with CloseHandle above.
  HANDLE(WINAPI* CreateEventA)(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);

  // Device installation (setupapi).
  HDEVINFO(WINAPI* SetupDiGetClassDevsA)(const GUID* classGuid, PCSTR enumerator, HWND parent, DWORD flags);
  BOOL(WINAPI* SetupDiEnumDeviceInfo)(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA info);
  BOOL(WINAPI* SetupDiEnumDeviceInterfaces)(HDEVINFO set, PSP_DEVINFO_DATA info, const GUID* interfaceGuid,
                                            DWORD index, PSP_DEVICE_INTERFACE_DATA interfaceData);
  BOOL(WINAPI* SetupDiGetDeviceInterfaceDetailA)(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                                 PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize,
                                                 PDWORD requiredSize, PSP_DEVINFO_DATA info);
  BOOL(WINAPI* SetupDiDestroyDeviceInfoList)(HDEVINFO set);

  // Drive letters.
  DWORD(WINAPI* GetLogicalDrives)();
  UINT(WINAPI* GetDriveTypeA)(LPCSTR rootPath);
  DWORD(WINAPI* QueryDosDeviceA)(LPCSTR deviceName, LPSTR target, DWORD size);
  BOOL(WINAPI* GetDiskFreeSpaceExA)(LPCSTR rootPath, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                                    PULARGE_INTEGER free);

  // Device notifications sent to a window.
  HDEVNOTIFY(WINAPI* RegisterDeviceNotificationA)(HANDLE recipient, LPVOID filter, DWORD flags);
  BOOL(WINAPI* UnregisterDeviceNotification)(HDEVNOTIFY handle);

  // Memory of a Windows 9x driver: copies size bytes from the address that the driver
  // handed out (its disk records) into the buffer. False, with nothing copied, when any
  // byte of the range cannot be read; the address is never dereferenced otherwise.
  BOOL(WINAPI* ReadDriverMemory)(DWORD address, LPVOID buffer, DWORD size);
};

extern clDeviceApi DeviceApi;
