/*
 * Keeps services, handles and a clock in memory and answers the setup engine's Windows calls from
 * them. The constructor puts static functions into the SetupApi and SystemApi tables, and these
 * reach the one live object through current_. Opening or creating hands out a handle that carries
 * an upper-case name; later service calls check that handle, log themselves in Calls and then read
 * or change the record found under the name. Deletion only marks a record, and closing service
 * handles is what finally removes it.
 */
#include "tests/installer/Clsimservicemanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

// The table entries are plain function pointers without an object argument, so the static
// functions find their state here.
clSimServiceManager* clSimServiceManager::current_ = nullptr;

namespace {

// All three kinds share one handle map, so the kind is what makes a device handle passed to a
// service call fail as invalid.
enum : int { kManager = 1, kService = 2, kDevice = 3 };

// Returns FALSE so that BOOL functions can end with it directly; functions that return handles
// call it for the error alone and then return their own failure value.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

// The overrides are installed before the body sets current_, so nothing may call through the
// tables until construction has ended.
clSimServiceManager::clSimServiceManager()
    : openManager_(SetupApi.OpenSCManagerA, &clSimServiceManager::OpenSCManagerA),
      openService_(SetupApi.OpenServiceA, &clSimServiceManager::OpenServiceA),
      createService_(SetupApi.CreateServiceA, &clSimServiceManager::CreateServiceA),
      startService_(SetupApi.StartServiceA, &clSimServiceManager::StartServiceA),
      controlService_(SetupApi.ControlService, &clSimServiceManager::ControlService),
      queryService_(SetupApi.QueryServiceStatus, &clSimServiceManager::QueryServiceStatus),
      deleteService_(SetupApi.DeleteService, &clSimServiceManager::DeleteService),
      closeService_(SetupApi.CloseServiceHandle, &clSimServiceManager::CloseServiceHandle),
      createFile_(SetupApi.CreateFileA, &clSimServiceManager::CreateFileA),
      closeHandle_(SetupApi.CloseHandle, &clSimServiceManager::CloseHandle),
      unloadVxd_(SetupApi.UnloadVxd, &clSimServiceManager::UnloadVxd),
      sleep_(SetupApi.Sleep, &clSimServiceManager::Sleep),
      moveFile_(SetupApi.MoveFileExA, &clSimServiceManager::MoveFileExA),
      tick_(SystemApi.GetTickCount, &clSimServiceManager::GetTickCount) {
  EXPECT_EQ(current_, nullptr) << "one simulated service manager at a time";
  // Handles are addresses inside this buffer, which gives them distinct non-null values without
  // allocating. It is sized once, because a later resize could move it and change the addresses.
  handleSpace_.resize(4096);
  current_ = this;
}

// The body runs before the override members are destroyed, so current_ is already null while they
// go; no call may come through the tables during that time.
clSimServiceManager::~clSimServiceManager() { current_ = nullptr; }

std::string clSimServiceManager::Upper(std::string text) {
  // The cast to unsigned char matters because toupper is undefined for negative values other than
  // EOF.
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

clSimServiceManager::Service& clSimServiceManager::Add(const std::string& name, DWORD state) {
  // Adding a name that is already registered, in whatever case, reuses its record: only the names
  // and the state are reset, and settings such as StopError or MarkedForDelete stay.
  Service& service = services_[Upper(name)];
  service.Name = name;
  service.DisplayName = name;
  service.State = state;
  return service;
}

clSimServiceManager::Service* clSimServiceManager::Find(const std::string& name) {
  auto it = services_.find(Upper(name));
  return it == services_.end() ? nullptr : &it->second;
}

int clSimServiceManager::CountCalls(const std::string& verb) const {
  return static_cast<int>(std::count_if(Calls.begin(), Calls.end(), [&](const std::string& call) {
    // The added space makes the verb match as a whole word: "Stop" is compared as the five
    // characters "Stop ". Refused calls count too if they were logged before failing.
    return call.compare(0, verb.size() + 1, verb + " ") == 0;
  }));
}

void* clSimServiceManager::NewHandle(int kind, const std::string& name) {
  void* handle = &handleSpace_[nextHandle_++ % handleSpace_.size()];
  handles_[handle] = Handle{kind, Upper(name)};
  return handle;
}

clSimServiceManager::Handle* clSimServiceManager::HandleOf(const void* handle, int kind) {
  auto it = handles_.find(handle);
  return it != handles_.end() && it->second.Kind == kind ? &it->second : nullptr;
}

void clSimServiceManager::CloseOne(const void* handle) {
  // Name and kind are copied first because erasing the handle destroys them. The erase must come
  // before DropIfDeleted, which would otherwise find this handle still open and keep the service.
  // Callers have already checked the handle, as indexing the map with an unknown one would insert
  // an entry.
  std::string name = handles_[handle].Name;
  int kind = handles_[handle].Kind;
  handles_.erase(handle);
  if (kind == kService) DropIfDeleted(name);
}

// A service marked for deletion goes once it is stopped and no handle to it is open.
void clSimServiceManager::DropIfDeleted(const std::string& name) {
  Service* service = Find(name);
  if (!service || !service->MarkedForDelete || service->DeleteStaysPending || service->State != SERVICE_STOPPED) {
    return;
  }
  for (const auto& open : handles_) {
    // Only service handles hold a record back; an open device handle of the same name does not.
    if (open.second.Kind == kService && open.second.Name == Upper(name)) return;
  }
  services_.erase(Upper(name));
}

SC_HANDLE WINAPI clSimServiceManager::OpenSCManagerA(LPCSTR machine, LPCSTR, DWORD) {
  EXPECT_EQ(machine, nullptr) << "the local machine's manager";
  if (current_->ManagerError) {
    Fail(current_->ManagerError);
    return nullptr;
  }
  return static_cast<SC_HANDLE>(current_->NewHandle(kManager, ""));
}

SC_HANDLE WINAPI clSimServiceManager::OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD) {
  if (!current_->HandleOf(manager, kManager)) {
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!name || !*name) {
    Fail(ERROR_INVALID_NAME);
    return nullptr;
  }
  if (!current_->Find(name)) {
    Fail(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  return static_cast<SC_HANDLE>(current_->NewHandle(kService, name));
}

SC_HANDLE WINAPI clSimServiceManager::CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD,
                                                     DWORD serviceType, DWORD startType, DWORD errorControl,
                                                     LPCSTR binaryPath, LPCSTR group, LPDWORD tag,
                                                     LPCSTR dependencies, LPCSTR account, LPCSTR password) {
  if (!current_->HandleOf(manager, kManager)) {
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Logged before the name is looked up, so a refused creation appears in Calls as well.
  current_->Calls.push_back(std::string("Create ") + name + " " + (binaryPath ? binaryPath : "") + " " +
                            (group ? group : "") + " " + std::to_string(startType));
  EXPECT_EQ(tag, nullptr);
  EXPECT_EQ(dependencies, nullptr);
  EXPECT_EQ(account, nullptr);
  EXPECT_EQ(password, nullptr);
  if (Service* existing = current_->Find(name)) {
    Fail(existing->MarkedForDelete ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS);
    return nullptr;
  }
  // A new service starts out stopped, unlike the default of Add; the display name that Add sets is
  // replaced on the next line.
  Service& service = current_->Add(name, SERVICE_STOPPED);
  service.DisplayName = displayName ? displayName : "";
  service.BinaryPath = binaryPath ? binaryPath : "";
  service.Group = group ? group : "";
  service.Type = serviceType;
  service.StartType = startType;
  service.ErrorControl = errorControl;
  return static_cast<SC_HANDLE>(current_->NewHandle(kService, name));
}

BOOL WINAPI clSimServiceManager::StartServiceA(SC_HANDLE handle, DWORD argCount, LPCSTR*) {
  Handle* h = current_->HandleOf(handle, kService);
  if (!h) return Fail(ERROR_INVALID_HANDLE);
  current_->Calls.push_back("Start " + h->Name);
  EXPECT_EQ(argCount, 0u);
  // The result needs no null check: a record is erased only when no service handle to it is open,
  // and this handle is open.
  Service* service = current_->Find(h->Name);
  if (service->MarkedForDelete) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  if (service->StartError) return Fail(service->StartError);
  if (service->State != SERVICE_STOPPED) return Fail(ERROR_SERVICE_ALREADY_RUNNING);
  service->State = SERVICE_RUNNING;
  return TRUE;
}

BOOL WINAPI clSimServiceManager::ControlService(SC_HANDLE handle, DWORD control, LPSERVICE_STATUS status) {
  Handle* h = current_->HandleOf(handle, kService);
  if (!h) return Fail(ERROR_INVALID_HANDLE);
  current_->Calls.push_back("Stop " + h->Name);
  EXPECT_EQ(control, static_cast<DWORD>(SERVICE_CONTROL_STOP));
  Service* service = current_->Find(h->Name);
  *status = SERVICE_STATUS{};
  // The status is filled in before the refusals below, so the caller learns the current state even
  // when the call fails.
  status->dwServiceType = service->Type;
  status->dwCurrentState = service->State;
  if (service->State == SERVICE_STOPPED) return Fail(ERROR_SERVICE_NOT_ACTIVE);
  if (service->State == SERVICE_STOP_PENDING) return Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
  if (service->StopError) return Fail(service->StopError);
  // With StopQueries at 0 and no hang the service is stopped at once; otherwise QueryServiceStatus
  // has to finish the stop.
  service->State = service->StopHangs || service->StopQueries > 0 ? SERVICE_STOP_PENDING : SERVICE_STOPPED;
  status->dwCurrentState = service->State;
  return TRUE;
}

BOOL WINAPI clSimServiceManager::QueryServiceStatus(SC_HANDLE handle, LPSERVICE_STATUS status) {
  Handle* h = current_->HandleOf(handle, kService);
  if (!h) return Fail(ERROR_INVALID_HANDLE);
  current_->Calls.push_back("Query " + h->Name);
  Service* service = current_->Find(h->Name);
  // The countdown runs only while a stop is pending and does not hang. With StopQueries at 3, the
  // first two queries leave 2 and 1 and report pending; the third reaches 0 and itself reports
  // stopped. The count is then used up, so a later stop completes immediately.
  if (service->State == SERVICE_STOP_PENDING && !service->StopHangs && --service->StopQueries <= 0) {
    service->State = SERVICE_STOPPED;
  }
  *status = SERVICE_STATUS{};
  status->dwServiceType = service->Type;
  status->dwCurrentState = service->State;
  return TRUE;
}

BOOL WINAPI clSimServiceManager::DeleteService(SC_HANDLE handle) {
  Handle* h = current_->HandleOf(handle, kService);
  if (!h) return Fail(ERROR_INVALID_HANDLE);
  current_->Calls.push_back("Delete " + h->Name);
  Service* service = current_->Find(h->Name);
  if (service->DeleteError) return Fail(service->DeleteError);
  if (service->MarkedForDelete) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  // The record cannot go yet, since the caller's own handle is still open; CloseOne drops it later
  // if the service is stopped by then.
  service->MarkedForDelete = true;
  return TRUE;
}

BOOL WINAPI clSimServiceManager::CloseServiceHandle(SC_HANDLE handle) {
  // Device handles are refused here, and CloseHandle takes nothing else, so closing with the wrong
  // function fails and the handle still counts in OpenHandles.
  if (!current_->HandleOf(handle, kManager) && !current_->HandleOf(handle, kService)) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  current_->CloseOne(handle);
  return TRUE;
}

HANDLE WINAPI clSimServiceManager::CreateFileA(LPCSTR name, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                               HANDLE) {
  std::string device = Upper(name ? name : "");
  if (device.compare(0, 4, "\\\\.\\") != 0) {
    ADD_FAILURE() << "only device names are opened through the table: " << device;
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  device = device.substr(4);
  Service* service = current_->Find(device);
  // A kernel driver whose stop is pending still counts as loaded, so its device opens until the
  // state is stopped.
  bool loaded = current_->Devices.count(device) ||
                (service && service->Type == SERVICE_KERNEL_DRIVER && service->State != SERVICE_STOPPED);
  if (!loaded) {
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return current_->NewHandle(kDevice, device);
}

BOOL WINAPI clSimServiceManager::CloseHandle(HANDLE handle) {
  if (!current_->HandleOf(handle, kDevice)) return Fail(ERROR_INVALID_HANDLE);
  current_->CloseOne(handle);
  return TRUE;
}

DWORD clSimServiceManager::UnloadVxd(const char* devicePath) {
  std::string path = Upper(devicePath ? devicePath : "");
  current_->Calls.push_back("Unload " + path);
  // The error is the return value itself; the last error is not set here, unlike in the service
  // calls.
  if (current_->UnloadError) return current_->UnloadError;
  // "\\.\NAME.VXD": the loaded driver NAME goes.
  if (path.compare(0, 4, "\\\\.\\") == 0 && path.size() > 8 && path.compare(path.size() - 4, 4, ".VXD") == 0) {
    // The prefix and the extension take four characters each, so \\.\ABC.VXD with 11 characters
    // gives a name of 3, "ABC". Erasing a name that is not loaded changes nothing, and the call
    // still returns 0.
    current_->LoadedVxds.erase(path.substr(4, path.size() - 8));
  }
  return 0;
}

VOID WINAPI clSimServiceManager::Sleep(DWORD milliseconds) {
  current_->Pauses.push_back(milliseconds);
  // No other function here moves the clock, so a loop that waits for a time limit must pause
  // through the table to reach it.
  current_->Tick += milliseconds;
}

BOOL WINAPI clSimServiceManager::MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  EXPECT_EQ(to, nullptr);
  EXPECT_EQ(flags, static_cast<DWORD>(MOVEFILE_DELAY_UNTIL_REBOOT));
  // Only the path is recorded; the file stays on disk, so a test can tell a delayed deletion from
  // an immediate one.
  current_->DeleteAtRestart.push_back(from ? from : "");
  return TRUE;
}

DWORD WINAPI clSimServiceManager::GetTickCount() { return current_->Tick; }
