#include "main/backup/Clfilebackupapi.h"

clFileBackupApi FileBackupApi = {::ReadFile, ::WriteFile, ::MoveFileW, ::MoveFileExA};
