/*
 * Fills the call table by position, so the entries must follow the member order of the struct.
 * Slots of the same type, such as FlushFileBuffers and CloseHandle, could be swapped without a
 * compile error.
 */
#include "main/backup/Clfilebackupapi.h"

#include "common/Fileutil.h"
#include "common/Securityutil.h"
#include "common/Shellutil.h"
#include "common/Sysapiutil.h"

clFileBackupApi FileBackupApi = {
    ApiCreateFileW,       ::ReadFile,          ::WriteFile,         ::FlushFileBuffers,     ::CloseHandle,
    ::GetFileSize,        ::GetFileTime,       ::SetFileTime,       ApiGetFileAttributesW,  ApiGetFileAttributesExW,
    ApiSetFileAttributesW, ApiMoveFileW,       ::MoveFileExA,       DeleteFileForceW,       ApiFindFirstFileW,
    ApiFindNextFileW,     ForceFolderW,        ::GetVolumeInformationA, GrantUsersInheritedAccessA,
    ::GetFileSecurityW,   ::SetFileSecurityW,  ShellDeleteFileW,
};
