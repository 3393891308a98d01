// An ini file read and written through the system's private-profile functions. Every
// call opens the file, does its one operation and closes it; nothing is cached here.
// Reads never create the file. Failures are reported by the return value.
#pragma once

#include <string>
#include <vector>

#include "ui/Component.h"

class TIniFile : public TObject {
 public:
  // The path should be a full path: the system looks for a bare name in the Windows folder.
  explicit TIniFile(const std::string& fileName) : fileName_(fileName) {}

  const std::string& FileName() const { return fileName_; }

  // The value as stored, or the default when the section or key is missing.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  // The value read as an integer (decimal, or hex with "$" or "0x"); the default when
  // the key is missing or its value is not a number of 32 bits.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  // The key names of a section in file order; empty when the section is missing.
  std::vector<std::string> ReadSection(const std::string& section) const;

  // Writes the value, creating the file and the section when missing.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Writes the integer in decimal.
  bool WriteInteger(const std::string& section, const std::string& key, int value);
  // Removes the section and every key in it.
  bool EraseSection(const std::string& section);
  bool DeleteKey(const std::string& section, const std::string& key);

 private:
  std::string fileName_;
};

// The text read as a 32-bit integer: optional blanks and sign, then decimal digits or
// "$"/"0x" and hex digits, nothing after them. False when it is none of these or does
// not fit.
bool TryStrToInt(const std::string& text, int* value);
