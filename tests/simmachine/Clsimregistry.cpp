// The registry functions of the SystemApi table on the simulated machine. Under
// HKEY_LOCAL_MACHINE the device class branch of the machine's Windows family
// ("System\CurrentControlSet\Control\Class" on the NT family, "...\Services\Class" on
// Windows 9x) holds one key per driver key of the machine's nodes, with the node's
// "DriverDesc"; the other family's branch does not exist. RegQueryValueExA follows the
// documented size protocol (no buffer: the size; a buffer too small: ERROR_MORE_DATA
// and the size). Every other key is the real registry's.
#include "tests/simmachine/Clsimregistry.h"

#include <cstring>
#include <string>

#include "tests/simmachine/Clsimmachine.h"

namespace {

clSimMachine& M() { return *clSimMachine::Current(); }

const char kNtBranch[] = "System\\CurrentControlSet\\Control\\Class\\";
const char k9xBranch[] = "System\\CurrentControlSet\\Services\\Class\\";

bool StartsWith(const char* text, const char* prefix) { return _strnicmp(text, prefix, strlen(prefix)) == 0; }

}  // namespace

LONG WINAPI clSimRegistry::RegOpenKeyExA(HKEY root, LPCSTR key, DWORD options, REGSAM access, PHKEY result) {
  clSimMachine& m = M();
  const bool nt = !m.Is9x();
  if (root != HKEY_LOCAL_MACHINE || !key || !(StartsWith(key, kNtBranch) || StartsWith(key, k9xBranch))) {
    return m.savedSystemApi_.RegOpenKeyExA(root, key, options, access, result);
  }
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  const char* branch = nt ? kNtBranch : k9xBranch;
  if (!StartsWith(key, branch)) return ERROR_FILE_NOT_FOUND;
  const char* driverKey = key + strlen(branch);
  std::vector<clSimNode*> nodes;
  m.CollectPreorder(m.root_, nodes);
  for (const clSimNode* node : nodes) {
    if (!node->driverKey.empty() && _stricmp(node->driverKey.c_str(), driverKey) == 0) {
      HKEY handle = reinterpret_cast<HKEY>(m.nextRegistryKey_);
      m.nextRegistryKey_ += 4;
      m.registryKeys_[handle] = node;
      *result = handle;
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

LONG WINAPI clSimRegistry::RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                            LPDWORD size) {
  clSimMachine& m = M();
  auto it = m.registryKeys_.find(key);
  if (it == m.registryKeys_.end()) return m.savedSystemApi_.RegQueryValueExA(key, name, reserved, type, data, size);
  if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  const std::string& text = it->second->driverDescription;
  if (!name || _stricmp(name, "DriverDesc") != 0 || text.empty()) return ERROR_FILE_NOT_FOUND;
  const DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (type) *type = REG_SZ;
  if (!data) {
    if (size) *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  memcpy(data, text.c_str(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

LONG WINAPI clSimRegistry::RegCloseKey(HKEY key) {
  clSimMachine& m = M();
  if (m.registryKeys_.erase(key)) return ERROR_SUCCESS;
  return m.savedSystemApi_.RegCloseKey(key);
}
