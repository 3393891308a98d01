// Wrappers of the service control manager for the kernel driver, and the open of a
// driver's device name. Each function opens the manager of the local machine and the
// service with full access, closes every handle it opened, and returns 0 or the Win32
// error code taken right after the call that failed. A service that is not registered
// counts as stopped and as deleted. All calls go through SetupApi (installer/Clsetupapi.h).
#pragma once

#include <windows.h>

// True when the service can be opened; false otherwise, also when the manager cannot be.
bool ServiceExists(const char* name);
// True only when the manager answers that no such service is registered (false when
// the service exists or the manager cannot be asked).
bool ServiceIsMissing(const char* name);
// Registers a kernel driver: the name as service and display name, the start type,
// SERVICE_ERROR_NORMAL, the file path as binary path (relative to the Windows folder
// for a driver) and the load-order group; no tag, dependencies, account or password.
DWORD CreateDriverService(const char* name, const char* filePath, const char* group, DWORD startType);
// Starts the service with no arguments.
DWORD StartDriverService(const char* name);
// Asks the service to stop. *state: SERVICE_STOPPED when it is not registered or
// already stopped; SERVICE_STOP_PENDING when it is already stopping (no second stop is
// sent); otherwise the state that the stop control reports, and SERVICE_STOPPED when
// it stopped between the query and the control.
DWORD StopDriverService(const char* name, DWORD* state);
// The current state; SERVICE_STOPPED when the service is not registered.
DWORD QueryServiceState(const char* name, DWORD* state);
// Marks the service for deletion; 0 when it is not registered.
DWORD DeleteDriverService(const char* name);
// True when the device \\.\{name} opens (read-write with shared read and write, else
// read-only); the handle is closed again. This tells whether the driver is loaded.
bool DriverDeviceOpens(const char* name);
