// A simulated service control manager for the setup engine's tests, put into the
// SetupApi table for its lifetime (one at a time). It answers as the Windows service
// control manager is documented to: names compare without regard to case; a service
// marked for deletion goes when it is stopped and its last handle is closed, and
// until then it can still be opened, while a new one of that name cannot be created
// (1072); stopping a stopped service fails with 1062, one that is stopping with 1061;
// starting a running one with 1056. Each failing call sets the last error.
//
// Beside the manager: the device names of loaded drivers (a running kernel driver's
// "\\.\NAME" opens), the loaded Windows 9x drivers that UnloadVxd removes, the files
// marked for deletion at the next restart, and a clock: the tick count (SystemApi) and
// the pause (SetupApi.Sleep), where every pause advances the clock by its length
// instead of waiting.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "installer/Clsetupapi.h"

class clSimServiceManager {
 public:
  struct Service {
    std::string Name, DisplayName, BinaryPath, Group;
    DWORD Type = SERVICE_KERNEL_DRIVER, StartType = SERVICE_SYSTEM_START;
    DWORD ErrorControl = SERVICE_ERROR_NORMAL;
    DWORD State = SERVICE_STOPPED;
    bool MarkedForDelete = false;
    // Behaviour: the stop control fails with StopError; a stop is pending for
    // StopQueries status queries before the service is stopped, or for ever with
    // StopHangs; DeleteService fails with DeleteError; a service marked for deletion
    // stays registered with DeleteStaysPending (the driver cannot be unloaded until
    // Windows restarts); StartService fails with StartError.
    DWORD StopError = 0;
    int StopQueries = 0;
    bool StopHangs = false;
    DWORD DeleteError = 0;
    bool DeleteStaysPending = false;
    DWORD StartError = 0;
  };

  clSimServiceManager();
  ~clSimServiceManager();
  clSimServiceManager(const clSimServiceManager&) = delete;
  clSimServiceManager& operator=(const clSimServiceManager&) = delete;

  // A registered service (running when asked); the returned record may be changed.
  Service& Add(const std::string& name, DWORD state = SERVICE_RUNNING);
  // The service of that name, or null.
  Service* Find(const std::string& name);
  bool Exists(const std::string& name) { return Find(name) != nullptr; }

  // OpenSCManagerA fails with this error when it is not 0 (access denied, say).
  DWORD ManagerError = 0;
  // Device names that open whether or not a service runs (upper case, without "\\.\").
  std::set<std::string> Devices;
  // Loaded Windows 9x drivers, by upper-case name; UnloadVxd fails with UnloadError.
  std::set<std::string> LoadedVxds;
  DWORD UnloadError = 0;
  // Files marked for deletion at the next restart.
  std::vector<std::string> DeleteAtRestart;
  // The calls made, in order ("Stop NAME", "Create NAME path group start", ...).
  std::vector<std::string> Calls;
  // The clock and the pauses taken.
  DWORD Tick = 1000000;
  std::vector<DWORD> Pauses;

  // Handles of the manager, services and devices that are still open.
  int OpenHandles() const { return static_cast<int>(handles_.size()); }
  // The calls that name this verb ("Stop", "Delete", ...).
  int CountCalls(const std::string& verb) const;

 private:
  struct Handle {
    int Kind;  // 1 manager, 2 service, 3 device
    std::string Name;
  };
  static clSimServiceManager* current_;

  static std::string Upper(std::string text);
  Handle* HandleOf(const void* handle, int kind);
  void* NewHandle(int kind, const std::string& name);
  void CloseOne(const void* handle);
  void DropIfDeleted(const std::string& name);

  static SC_HANDLE WINAPI OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access);
  static SC_HANDLE WINAPI OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access);
  static SC_HANDLE WINAPI CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access,
                                         DWORD serviceType, DWORD startType, DWORD errorControl,
                                         LPCSTR binaryPath, LPCSTR group, LPDWORD tag, LPCSTR dependencies,
                                         LPCSTR account, LPCSTR password);
  static BOOL WINAPI StartServiceA(SC_HANDLE service, DWORD argCount, LPCSTR* args);
  static BOOL WINAPI ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
  static BOOL WINAPI QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
  static BOOL WINAPI DeleteService(SC_HANDLE service);
  static BOOL WINAPI CloseServiceHandle(SC_HANDLE handle);
  static HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                   DWORD disposition, DWORD flags, HANDLE templateFile);
  static BOOL WINAPI CloseHandle(HANDLE handle);
  static DWORD UnloadVxd(const char* devicePath);
  static VOID WINAPI Sleep(DWORD milliseconds);
  static BOOL WINAPI MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
  static DWORD WINAPI GetTickCount();

  std::map<std::string, Service> services_;  // by upper-case name
  std::map<const void*, Handle> handles_;
  std::vector<char> handleSpace_;
  size_t nextHandle_ = 0;

  clScopedOverride<decltype(SetupApi.OpenSCManagerA)> openManager_;
  clScopedOverride<decltype(SetupApi.OpenServiceA)> openService_;
  clScopedOverride<decltype(SetupApi.CreateServiceA)> createService_;
  clScopedOverride<decltype(SetupApi.StartServiceA)> startService_;
  clScopedOverride<decltype(SetupApi.ControlService)> controlService_;
  clScopedOverride<decltype(SetupApi.QueryServiceStatus)> queryService_;
  clScopedOverride<decltype(SetupApi.DeleteService)> deleteService_;
  clScopedOverride<decltype(SetupApi.CloseServiceHandle)> closeService_;
  clScopedOverride<decltype(SetupApi.CreateFileA)> createFile_;
  clScopedOverride<decltype(SetupApi.CloseHandle)> closeHandle_;
  clScopedOverride<decltype(SetupApi.UnloadVxd)> unloadVxd_;
  clScopedOverride<decltype(SetupApi.Sleep)> sleep_;
  clScopedOverride<decltype(SetupApi.MoveFileExA)> moveFile_;
  clScopedOverride<decltype(SystemApi.GetTickCount)> tick_;
};
