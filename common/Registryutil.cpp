/*
 * Opens registry keys and reads or writes single string values. Opening for a caller and writing
 * use TRegistry objects, while reading calls the system through SystemApi; the driver description
 * and the compatibility layers are built on these two ways. Apart from the objects handed out by
 * the two open functions, each key is closed or its object deleted before the call returns.
 */
#include "common/Registryutil.h"

#include <cstdio>

#include "common/Clsystemapi.h"
#include "common/Memutil.h"
#include "common/Winverutil.h"

namespace {

// Ownership passes to the caller only on success; otherwise the object is deleted here, so a null
// result leaves nothing to release. create has an effect only when readOnly is false.
TRegistry* OpenKey(HKEY root, const char* key, bool readOnly, bool create) {
  if (!key) return nullptr;
  TRegistry* reg = new TRegistry(KEY_ALL_ACCESS);
  reg->SetRootKey(root);
  if (readOnly ? reg->OpenKeyReadOnly(key) : reg->OpenKey(key, create)) return reg;
  delete reg;
  return nullptr;
}

// The root whose layer values the system reads for this Windows version: HKLM on
// Vista x86, HKCU on Vista x64 and ia64, none elsewhere.
HKEY AppCompatLayersRoot() {
  // A null root makes SetAppCompatLayers return without writing.
  switch (GetWindowsVersion()) {
    case kWindowsVista:
      return HKEY_LOCAL_MACHINE;
    case kWindowsVistaX64:
    case kWindowsVistaIa64:
      return HKEY_CURRENT_USER;
    default:
      return nullptr;
  }
}

}  // namespace

TRegistry* RegOpenKeyRW(HKEY root, const char* key, bool create) { return OpenKey(root, key, false, create); }

TRegistry* RegOpenKeyRO(HKEY root, const char* key) { return OpenKey(root, key, true, false); }

bool RegWriteStringValue(HKEY root, const char* key, const char* valueName, const char* text, bool create) {
  TRegistry* reg = RegOpenKeyRW(root, key, create);
  if (!reg) return false;
  // The empty value name stands for the key's default value.
  bool ok = reg->WriteString(valueName ? valueName : "", text ? text : "");
  delete reg;
  return ok;
}

std::string RegReadStringValue(HKEY root, const char* key, const char* valueName) {
  HKEY opened = nullptr;
  if (!key || SystemApi.RegOpenKeyExA(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::string();
  const char* name = valueName ? valueName : "";
  DWORD type = 0, size = 0;
  std::string text;
  // This first call fetches only type and size, so a value that is not a string is turned away
  // before its data is read.
  if (SystemApi.RegQueryValueExA(opened, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // Room for a terminator that the stored value may lack; a value that grew between
    // the two calls is read as empty.
    std::string buffer(size + 1, '\0');
    // size is still one less than the buffer, so the last byte stays zero whatever is read. The
    // type is tested again because the value may have been replaced since the first call.
    if (SystemApi.RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      // Taking the text as a C string drops the stored terminator and the spare one. Variables in
      // a REG_EXPAND_SZ value are left unexpanded.
      text.assign(buffer.c_str());
    }
  }
  SystemApi.RegCloseKey(opened);
  return text;
}

char* GetDriverDescription(const char* driverKey) {
  if (!driverKey) return nullptr;
  const char* format = IsWindowsNt() ? "System\\CurrentControlSet\\Control\\Class\\%s"
                                     : "System\\CurrentControlSet\\Services\\Class\\%s";
  // Without a buffer, snprintf only returns the length, terminator excluded. The second call
  // writes its terminator over the string's own, hence size() + 1.
  std::string key(std::snprintf(nullptr, 0, format, driverKey), '\0');
  std::snprintf(&key[0], key.size() + 1, format, driverKey);
  std::string text = RegReadStringValue(HKEY_LOCAL_MACHINE, key.c_str(), "DriverDesc");
  return text.empty() ? nullptr : StrDup(text.c_str());
}

void SetAppCompatLayers(const char* programPath, const char* layers) {
  if (!programPath || !*programPath || !layers || !*layers) return;
  HKEY root = AppCompatLayersRoot();
  if (root) RegWriteStringValue(root, kAppCompatLayersKey, programPath, layers, true);
}

void SetRunAsAdmin(const char* programPath) { SetAppCompatLayers(programPath, "RUNASADMIN"); }
