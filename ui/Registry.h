// A registry key opened under one root, read and written by value name. One key is
// open at a time; opening another closes the first. Key paths are relative to the root
// and have no leading backslash. Failures are reported by the return value.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/Component.h"

class TRegistry : public TObject {
 public:
  // The access that OpenKey asks for; HKEY_CURRENT_USER is the root until changed.
  explicit TRegistry(REGSAM access = KEY_ALL_ACCESS) : access_(access) {}
  ~TRegistry() override { CloseKey(); }
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return root_; }
  // Closes an open key first.
  void SetRootKey(HKEY root);
  REGSAM Access() const { return access_; }
  void SetAccess(REGSAM access) { access_ = access; }
  // The open key, or null.
  HKEY CurrentKey() const { return current_; }
  const std::string& CurrentPath() const { return currentPath_; }

  // Opens root\key with the object's access, creating it (and its parents) when asked.
  bool OpenKey(const std::string& key, bool canCreate);
  // Opens root\key for reading only.
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  // Whether root\key can be opened for reading.
  bool KeyExists(const std::string& key) const;

  // Values of the open key.
  bool ValueExists(const std::string& name) const;
  // The text of a string value (REG_SZ or REG_EXPAND_SZ, unexpanded); false when the
  // value is missing or of another type.
  bool ReadString(const std::string& name, std::string* text) const;
  // The text, or an empty text when there is none.
  std::string ReadString(const std::string& name) const;
  bool WriteString(const std::string& name, const std::string& text);
  // A DWORD value; false when missing or of another type.
  bool ReadInteger(const std::string& name, DWORD* value) const;
  bool WriteInteger(const std::string& name, DWORD value);
  bool DeleteValue(const std::string& name);
  // The value names of the open key; empty when none is open.
  std::vector<std::string> GetValueNames() const;

  // Deletes root\key with all its subkeys and values; true when it is gone afterwards.
  bool DeleteKey(const std::string& key);

 private:
  bool Open(const std::string& key, REGSAM access, bool canCreate);

  HKEY root_ = HKEY_CURRENT_USER;
  REGSAM access_;
  HKEY current_ = nullptr;
  std::string currentPath_;
};
