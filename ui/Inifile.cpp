#include "ui/Inifile.h"

#include <windows.h>

#include <cctype>
#include <cstdint>

namespace {

// Reads a profile string into a buffer that grows until the text fits. With a null
// key the system returns the section's key names, each ending in a NUL, and the list
// ends with a second NUL; `reserve` is the number of bytes the system keeps back for
// those terminators when it truncates.
std::string ReadProfile(const char* section, const char* key, const char* def, const std::string& file,
                        DWORD reserve) {
  std::string buf(1024, '\0');
  for (;;) {
    DWORD n = GetPrivateProfileStringA(section, key, def, &buf[0], static_cast<DWORD>(buf.size()),
                                       file.c_str());
    if (n + reserve < buf.size() || buf.size() >= (1u << 24)) {
      buf.resize(n);
      return buf;
    }
    buf.assign(buf.size() * 2, '\0');
  }
}

}  // namespace

bool TryStrToInt(const std::string& text, int* value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned digit;
    if (std::isdigit(c)) {
      digit = c - '0';
    } else if (base == 16 && std::isxdigit(c)) {
      digit = std::tolower(c) - 'a' + 10;
    } else {
      return false;
    }
    v = v * base + digit;
    if (v > 0xFFFFFFFFull) return false;
  }
  // Hex texts may give the full 32-bit pattern ($FFFFFFFF is -1); decimal must fit the sign.
  if (base == 10 && v > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
  uint32_t bits = static_cast<uint32_t>(v);
  if (negative) bits = 0u - bits;
  *value = static_cast<int>(bits);
  return true;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  return ReadProfile(section.c_str(), key.c_str(), def.c_str(), fileName_, 1);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  int value;
  return TryStrToInt(ReadString(section, key, ""), &value) ? value : def;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::string list = ReadProfile(section.c_str(), nullptr, "", fileName_, 2);
  std::vector<std::string> keys;
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find('\0', at);
    if (end == std::string::npos) end = list.size();
    if (end > at) keys.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return keys;
}

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), fileName_.c_str()) != FALSE;
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool TIniFile::EraseSection(const std::string& section) {
  return WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, fileName_.c_str()) != FALSE;
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, fileName_.c_str()) != FALSE;
}
