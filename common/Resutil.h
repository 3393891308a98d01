// Binary resources of the program's own module: resources of type "BINRES" with a
// numeric id (the message files, and the files that Setup carries).
#pragma once

#include <windows.h>

#include <cstdint>

// The data of the "BINRES" resource id of the program's own module, and its size in
// bytes in *size (when size is not null). Null and size 0 when there is no such
// resource. The data belongs to the module: it is never freed and must not be written.
const void* LoadBinResource(uint16_t id, DWORD* size);
