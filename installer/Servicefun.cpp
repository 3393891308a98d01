/*
 * Each service operation here is a short session of its own: the handle pair opens the manager and
 * then the service, one request is made, and the destructor closes both. Nothing is kept between
 * calls, so a service can change state between two of them. Stop, query and delete turn an
 * unregistered service into success, while start returns the error. Creation opens the manager by
 * itself, as there is no service to open yet, and the device check does not use the service
 * manager.
 */
#include "installer/Servicefun.h"

#include <string>

#include "common/Fileutil.h"
#include "installer/Clsetupapi.h"

namespace {

// The manager and one service, closed when the scope ends. error is the code taken
// right after the open that failed (0 when both opened).
class clServiceHandles {
 public:
  explicit clServiceHandles(const char* name) {
    manager_ = SetupApi.OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager_) {
      // Taken at once, before a later call can replace the thread's last error. The destructor
      // still runs after this early return and skips the null handles.
      error = ErrorOr(ERROR_GEN_FAILURE);
      return;
    }
    service = SetupApi.OpenServiceA(manager_, name, SERVICE_ALL_ACCESS);
    if (!service) error = ErrorOr(ERROR_GEN_FAILURE);
  }
  ~clServiceHandles() {
    if (service) SetupApi.CloseServiceHandle(service);
    if (manager_) SetupApi.CloseServiceHandle(manager_);
  }
  // A copy would close the same two handles a second time.
  clServiceHandles(const clServiceHandles&) = delete;
  clServiceHandles& operator=(const clServiceHandles&) = delete;

  // The manager answered that no such service is registered.
  bool Missing() const { return manager_ && error == ERROR_SERVICE_DOES_NOT_EXIST; }

  SC_HANDLE service = nullptr;
  DWORD error = 0;

 private:
  SC_HANDLE manager_ = nullptr;
};

}  // namespace

bool ServiceExists(const char* name) {
  clServiceHandles handles(name);
  return handles.service != nullptr;
}

// Not the opposite of ServiceExists: when access is denied, both return false.
bool ServiceIsMissing(const char* name) {
  clServiceHandles handles(name);
  return handles.Missing();
}

DWORD CreateDriverService(const char* name, const char* filePath, const char* group, DWORD startType) {
  SC_HANDLE manager = SetupApi.OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return ErrorOr(ERROR_GEN_FAILURE);
  SC_HANDLE service =
      SetupApi.CreateServiceA(manager, name, name, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, startType,
                              SERVICE_ERROR_NORMAL, filePath, group, nullptr, nullptr, nullptr, nullptr);
  // The error is fixed before the two closes below, which could overwrite it.
  DWORD rc = service ? 0 : ErrorOr(ERROR_GEN_FAILURE);
  if (service) SetupApi.CloseServiceHandle(service);
  SetupApi.CloseServiceHandle(manager);
  return rc;
}

DWORD StartDriverService(const char* name) {
  clServiceHandles handles(name);
  if (!handles.service) return handles.error;
  // The result is computed before handles is destroyed, so the closes cannot disturb the error. A
  // service that already runs makes the start fail, and that code (ERROR_SERVICE_ALREADY_RUNNING)
  // is returned like any other.
  return SetupApi.StartServiceA(handles.service, 0, nullptr) ? 0 : ErrorOr(ERROR_GEN_FAILURE);
}

DWORD StopDriverService(const char* name, DWORD* state) {
  *state = SERVICE_STOPPED;
  // The state preset above serves the missing service and the one that stops meanwhile. It also
  // stays in place when an error is returned, so *state counts only with a result of 0.
  clServiceHandles handles(name);
  // Must come before the null test: a missing service has a null handle too, and would otherwise
  // be returned as an error.
  if (handles.Missing()) return 0;
  if (!handles.service) return handles.error;
  SERVICE_STATUS status = {};
  if (!SetupApi.QueryServiceStatus(handles.service, &status)) return ErrorOr(ERROR_GEN_FAILURE);
  if (status.dwCurrentState == SERVICE_STOPPED || status.dwCurrentState == SERVICE_STOP_PENDING) {
    *state = status.dwCurrentState;
    return 0;
  }
  // On success the call refills status. A driver may still be stopping then, so 0 means that the
  // request was accepted, and *state tells whether the stop is complete.
  if (!SetupApi.ControlService(handles.service, SERVICE_CONTROL_STOP, &status)) {
    DWORD error = ErrorOr(ERROR_GEN_FAILURE);
    return error == ERROR_SERVICE_NOT_ACTIVE ? 0 : error;  // it stopped meanwhile
  }
  *state = status.dwCurrentState;
  return 0;
}

DWORD QueryServiceState(const char* name, DWORD* state) {
  *state = SERVICE_STOPPED;
  clServiceHandles handles(name);
  if (handles.Missing()) return 0;
  if (!handles.service) return handles.error;
  SERVICE_STATUS status = {};
  if (!SetupApi.QueryServiceStatus(handles.service, &status)) return ErrorOr(ERROR_GEN_FAILURE);
  *state = status.dwCurrentState;
  return 0;
}

DWORD DeleteDriverService(const char* name) {
  clServiceHandles handles(name);
  if (handles.Missing()) return 0;
  if (!handles.service) return handles.error;
  // The system removes a marked service only when it has stopped and its last handle is closed;
  // the handle held here closes on return.
  return SetupApi.DeleteService(handles.service) ? 0 : ErrorOr(ERROR_GEN_FAILURE);
}

bool DriverDeviceOpens(const char* name) {
  std::string device = std::string("\\\\.\\") + (name ? name : "");
  HANDLE h = SetupApi.CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Second try for a device that refuses write access but can still be read.
    h = SetupApi.CreateFileA(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  SetupApi.CloseHandle(h);
  return true;
}
