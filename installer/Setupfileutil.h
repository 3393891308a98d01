// File functions of the setup items: copies that create the target's folder and clear
// read-only attributes, the files written from the installer's own resources, the
// removal of an empty folder, and the path of the running program, which the
// uninstaller never deletes. 8-bit paths throughout; results are 0 or a Win32 error
// code. Nothing here shows anything.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The running program's full path; empty when it cannot be had.
std::string GetProgramPathA();
// True when the two paths are the same text without regard to case (the file
// system's upper-case mapping, so non-ASCII letters compare as the file system does).
bool SamePathA(const std::string& a, const std::string& b);

// Nothing (0) when the source is not there; otherwise CopyFileForced.
DWORD CopyFileIfPresent(const char* destination, const char* source);
// 0 at once when both name the same path; otherwise creates the destination's folder
// with its missing parents, clears the attributes of an existing destination, copies
// the source over it and gives the copy normal attributes.
DWORD CopyFileForced(const char* destination, const char* source);
// Writes the program's BINRES resource of that id as the file at path, creating its
// folder: the file is created or truncated with normal attributes and holds the whole
// resource. 1814 (ERROR_RESOURCE_NAME_NOT_FOUND) when there is no such resource; the
// error of the folder, the create or a write (a short write counts as 29,
// ERROR_WRITE_FAULT), so that a missing or cut file is never reported as written.
DWORD WriteResourceToFile(const char* path, uint16_t resourceId);
// 0 when the folder is not there; otherwise removes it, which only an empty folder
// allows (nothing is removed recursively).
DWORD RemoveFolderIfPresent(const char* folder);
