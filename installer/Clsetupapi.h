// The system entry points of the setup engine that tests substitute: the service
// control manager (a kernel driver cannot be registered or started under a test), the
// open of a driver's device name, the unload of a Windows 9x driver, the pause of the
// waits, the delete marked for the next restart, and the write of a file from a
// resource (a short write). Production code calls SetupApi.X(...); the table starts
// filled with the real functions and tests swap slots with clScopedOverride
// (common/Clsystemapi.h). The clock of the waits is SystemApi's tick count.
#pragma once

#include <windows.h>

struct clSetupApi {
  // The service control manager.
  SC_HANDLE(WINAPI* OpenSCManagerA)(LPCSTR machine, LPCSTR database, DWORD access);
  SC_HANDLE(WINAPI* OpenServiceA)(SC_HANDLE manager, LPCSTR name, DWORD access);
  SC_HANDLE(WINAPI* CreateServiceA)(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access,
                                    DWORD serviceType, DWORD startType, DWORD errorControl, LPCSTR binaryPath,
                                    LPCSTR loadOrderGroup, LPDWORD tag, LPCSTR dependencies,
                                    LPCSTR account, LPCSTR password);
  BOOL(WINAPI* StartServiceA)(SC_HANDLE service, DWORD argCount, LPCSTR* args);
  BOOL(WINAPI* ControlService)(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
  BOOL(WINAPI* QueryServiceStatus)(SC_HANDLE service, LPSERVICE_STATUS status);
  BOOL(WINAPI* DeleteService)(SC_HANDLE service);
  BOOL(WINAPI* CloseServiceHandle)(SC_HANDLE handle);

  // The open of a driver's device name ("\\.\NAME"), which tells whether it is loaded.
  HANDLE(WINAPI* CreateFileA)(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE templateFile);
  BOOL(WINAPI* CloseHandle)(HANDLE handle);
  // The forced delete (common/Fileutil.h) of "\\.\NAME.VXD", which unloads a dynamically
  // loaded Windows 9x driver.
  DWORD (*UnloadVxd)(const char* devicePath);

  // The pause between two polls of a wait.
  VOID(WINAPI* Sleep)(DWORD milliseconds);
  // A file deleted at the next restart (MOVEFILE_DELAY_UNTIL_REBOOT, no new name).
  BOOL(WINAPI* MoveFileExA)(LPCSTR from, LPCSTR to, DWORD flags);
  // The writes of a file made from a resource.
  BOOL(WINAPI* WriteFile)(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);
};

extern clSetupApi SetupApi;
