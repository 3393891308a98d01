#include "main/backup/Clfilebackupapi.h"

#include "common/Sysapiutil.h"

clFileBackupApi FileBackupApi = {::ReadFile, ::WriteFile, ApiMoveFileW, ::MoveFileExA};
