/*
 * Wraps the ANSI registry calls around one open key handle. Open closes the previous key before it
 * tries the next, and the value methods work on the open key and fail without one. KeyExists and
 * DeleteKey start from the root instead and need no open key.
 */
#include "ui/Registry.h"

#include <algorithm>

namespace {

// Deletes a key's subkeys depth first, then the key; RegDeleteKey alone refuses a key
// with subkeys on the NT family.
LONG DeleteTree(HKEY parent, const std::string& key) {
  HKEY h;
  LONG rc = RegOpenKeyExA(parent, key.c_str(), 0, KEY_READ | DELETE | KEY_ENUMERATE_SUB_KEYS, &h);
  if (rc != ERROR_SUCCESS) return rc;
  char name[256];
  for (;;) {
    DWORD len = sizeof(name);
    // Always the first subkey: the one before it has just been deleted.
    if (RegEnumKeyExA(h, 0, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // A subkey that can't be deleted would be enumerated first again, so going on would loop
    // forever.
    if (DeleteTree(h, name) != ERROR_SUCCESS) break;
  }
  // Closed before the delete, because a deleted key lingers until its last handle is closed.
  RegCloseKey(h);
  return RegDeleteKeyA(parent, key.c_str());
}

}  // namespace

void TRegistry::SetRootKey(HKEY root) {
  // The open key and its path belong to the old root.
  CloseKey();
  root_ = root;
}

bool TRegistry::Open(const std::string& key, REGSAM access, bool canCreate) {
  // Closing comes first, so after a failed open no key is open, not even the previous one.
  CloseKey();
  HKEY h = nullptr;
  LONG rc;
  if (canCreate) {
    // Also opens the key when it already exists.
    rc = RegCreateKeyExA(root_, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &h, nullptr);
  } else {
    rc = RegOpenKeyExA(root_, key.c_str(), 0, access, &h);
  }
  if (rc != ERROR_SUCCESS) return false;
  current_ = h;
  currentPath_ = key;
  return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) { return Open(key, access_, canCreate); }

bool TRegistry::OpenKeyReadOnly(const std::string& key) { return Open(key, KEY_READ, false); }

void TRegistry::CloseKey() {
  if (current_) RegCloseKey(current_);
  current_ = nullptr;
  currentPath_.clear();
}

bool TRegistry::KeyExists(const std::string& key) const {
  HKEY h;
  if (RegOpenKeyExA(root_, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
  return current_ && RegQueryValueExA(current_, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool TRegistry::ReadString(const std::string& name, std::string* text) const {
  if (!current_) return false;
  DWORD type = 0, size = 0;
  // A call without a buffer reports only the type and the size in bytes.
  if (RegQueryValueExA(current_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // The extra byte keeps &buf[0] usable for a value of size 0.
  std::string buf(size + 1, '\0');
  // The value may have grown between the two calls; ask again with the size it reports.
  while (RegQueryValueExA(current_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&buf[0]), &size) ==
         ERROR_MORE_DATA) {
    buf.assign(size + 1, '\0');
  }
  // Another writer may have replaced the value with one of another type since the first query.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  buf.resize(std::min<size_t>(size, buf.size()));
  // Stored texts normally carry their terminator; some writers leave it out.
  size_t end = buf.find('\0');
  // The text ends at its first zero: the 4 stored bytes of "abc" with its terminator give a length
  // of 3.
  if (end != std::string::npos) buf.resize(end);
  *text = buf;
  return true;
}

std::string TRegistry::ReadString(const std::string& name) const {
  std::string text;
  return ReadString(name, &text) ? text : std::string();
}

bool TRegistry::WriteString(const std::string& name, const std::string& text) {
  // The size counts the terminator, so "abc" is stored as 4 bytes.
  return current_ && RegSetValueExA(current_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                    static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool TRegistry::ReadInteger(const std::string& name, DWORD* value) const {
  if (!current_) return false;
  DWORD type = 0, data = 0, size = sizeof(data);
  // A value longer than a DWORD makes the call fail; a shorter one is caught by the size test. The
  // caller's variable is written only on success.
  if (RegQueryValueExA(current_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(data)) {
    return false;
  }
  *value = data;
  return true;
}

bool TRegistry::WriteInteger(const std::string& name, DWORD value) {
  return current_ && RegSetValueExA(current_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                    sizeof(value)) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const std::string& name) {
  return current_ && RegDeleteValueA(current_, name.c_str()) == ERROR_SUCCESS;
}

std::vector<std::string> TRegistry::GetValueNames() const {
  std::vector<std::string> names;
  if (!current_) return names;
  DWORD count = 0, longest = 0;
  if (RegQueryInfoKeyA(current_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    return names;
  }
  // The longest name is reported without its terminator, which the enumeration needs room for.
  std::string buf(longest + 1, '\0');
  for (DWORD i = 0;; ++i) {
    DWORD len = static_cast<DWORD>(buf.size());
    LONG rc = RegEnumValueA(current_, i, &buf[0], &len, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) {
      buf.assign(buf.size() * 2, '\0');
      // Cancels the loop's increment so that the same index is tried again with the doubled
      // buffer; at index 0 the unsigned value wraps around and back.
      --i;
      continue;
    }
    // The end of the list and any other error both stop here, with the names found so far.
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(buf.c_str(), len);
  }
  return names;
}

bool TRegistry::DeleteKey(const std::string& key) {
  // A key that is open here would keep part of the tree alive.
  if (current_ && currentPath_ == key) CloseKey();
  DeleteTree(root_, key);
  // The result rests on this check and not on DeleteTree's code, so a key that was never there
  // counts as deleted.
  return !KeyExists(key);
}
