// Registry keys and string values (8-bit key paths relative to a root, without a
// leading backslash), a device driver's description from the device class keys, and
// the compatibility-layer value that makes Windows Vista start a program with
// administrator rights. Nothing here shows anything.
#pragma once

#include <windows.h>

#include <string>

#include "ui/Registry.h"

// A registry object opened on root\key with full access, the key created when asked
// and missing. Null for a null key or when the key cannot be opened. The caller
// deletes the object.
TRegistry* RegOpenKeyRW(HKEY root, const char* key, bool create);
// The same, opened read-only.
TRegistry* RegOpenKeyRO(HKEY root, const char* key);
// Writes a string value; false when the key cannot be opened or the write is refused.
bool RegWriteStringValue(HKEY root, const char* key, const char* valueName, const char* text, bool create);
// The text of a string value (read through SystemApi, so that a test can stand in for
// the registry); empty when the key cannot be opened or the value is missing or not a
// string.
std::string RegReadStringValue(HKEY root, const char* key, const char* valueName);

// "DriverDesc" of a driver key (the device's CM_DRP_DRIVER text: class GUID and
// instance number) under the device class branch of the platform; a MemAllocZero copy
// that the caller frees with MemFree, or null for a null key or an empty or missing value.
char* GetDriverDescription(const char* driverKey);

// The key under which the compatibility layers of programs are kept.
constexpr const char* kAppCompatLayersKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

// Writes the layers as the value named by the program's full path (key created when
// missing): under HKLM on Vista x86, under HKCU on Vista x64 and ia64, nothing on other
// versions or when either text is empty.
void SetAppCompatLayers(const char* programPath, const char* layers);
// SetAppCompatLayers with "RUNASADMIN".
void SetRunAsAdmin(const char* programPath);
