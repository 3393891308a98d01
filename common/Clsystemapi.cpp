#include "common/Clsystemapi.h"

clSystemApi SystemApi = {
    ::LoadLibraryA, ::GetProcAddress, ::FreeLibrary, ::GetVersionExA, ::GetSystemInfo, ::GetTickCount,
};
