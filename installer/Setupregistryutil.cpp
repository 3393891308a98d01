/*
 * Works on the registry in two ways. The DWORD and delete functions use a TRegistry object that
 * lasts for one call, so they report only true or false. The Uninstall entry uses the Windows
 * calls on one open key, which gives it the exact error code to return. In the value functions a
 * null value name becomes "", the key's default value.
 */
#include "installer/Setupregistryutil.h"

#include <cstring>
#include <memory>
#include <string>

#include "common/Registryutil.h"

namespace {

bool IsEmpty(const char* text) { return !text || !*text; }

// Writes a string value unless it already holds exactly that text. 0 or the error.
LONG WriteStringIfChanged(HKEY key, const char* name, const char* text) {
  DWORD length = static_cast<DWORD>(strlen(text));
  // One byte more than the text with its null, so that a longer value shows. For "ABCD" the buffer
  // has 6 bytes: a stored 5 is the text with its null, 4 is the text stored without one (the zero
  // fill ends it), and anything else is rewritten.
  std::string current(length + 2, '\0');
  DWORD type = 0, size = length + 2;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&current[0]), &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && (size == length + 1 || size == length) && current.compare(0, length, text) == 0 &&
      current[length] == '\0') {
    return ERROR_SUCCESS;
  }
  // Missing, not a string, longer or different: written anew.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), length + 1);
}

}  // namespace

bool RegWriteDwordValue(HKEY root, const char* key, const char* valueName, DWORD number, bool create) {
  std::unique_ptr<TRegistry> reg(RegOpenKeyRW(root, key, create));
  return reg && reg->WriteInteger(valueName ? valueName : "", number);
}

bool RegReadDwordValue(HKEY root, const char* key, const char* valueName, DWORD* number) {
  DWORD value = 0;
  std::unique_ptr<TRegistry> reg(RegOpenKeyRO(root, key));
  bool ok = reg && reg->ReadInteger(valueName ? valueName : "", &value);
  // On failure the number is 0, so only the result tells a stored 0 from a missing value.
  if (number) *number = ok ? value : 0;
  return ok;
}

bool DeleteRegValue(HKEY root, const char* key, const char* valueName) {
  std::unique_ptr<TRegistry> reg(RegOpenKeyRW(root, key, false));
  if (!reg) return false;
  std::string name = valueName ? valueName : "";
  if (reg->ValueExists(name)) reg->DeleteValue(name);
  // Success is judged by looking again, so a value that was never there also gives true.
  return !reg->ValueExists(name);
}

bool DeleteRegKey(HKEY root, const char* key) {
  if (IsEmpty(key)) return true;
  TRegistry reg;
  reg.SetRootKey(root);
  if (reg.KeyExists(key)) reg.DeleteKey(key);
  return true;
}

DWORD WriteUninstallKey(const char* keyName, const char* uninstallCommand, const char* displayIcon) {
  if (IsEmpty(keyName)) return ERROR_INVALID_PARAMETER;
  std::string path = std::string(kUninstallKey) + "\\" + keyName;
  HKEY key = nullptr;
  // Query access serves the comparison with the old text, set access the write.
  LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
  const char* values[][2] = {{"DisplayName", keyName},
                             {"UninstallString", uninstallCommand ? uninstallCommand : ""},
                             {"DisplayIcon", displayIcon ? displayIcon : ""}};
  for (const auto& value : values) {
    rc = WriteStringIfChanged(key, value[0], value[1]);
    // Values written before the failure stay; the key is closed either way.
    if (rc != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return static_cast<DWORD>(rc);
}

bool RemoveRunValue(HKEY root, const char* valueName) {
  TRegistry reg;
  reg.SetRootKey(root);
  // Checked first because DeleteRegValue returns false for a key it cannot open, while a missing
  // Run key means that the value is gone.
  if (!reg.KeyExists(kRunKey)) return true;
  return DeleteRegValue(root, kRunKey, valueName);
}
