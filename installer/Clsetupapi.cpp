/*
 * Fills the table's slots by position, so their order must match the members of clSetupApi.
 */
#include "installer/Clsetupapi.h"

#include "common/Fileutil.h"

clSetupApi SetupApi = {
    ::OpenSCManagerA, ::OpenServiceA, ::CreateServiceA, ::StartServiceA, ::ControlService,
    ::QueryServiceStatus, ::DeleteService, ::CloseServiceHandle, ::CreateFileA, ::CloseHandle,
    ::DeleteFileForceA, ::Sleep, ::MoveFileExA, ::WriteFile,
};
