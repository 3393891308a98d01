#include "ui/Jamshelllink.h"

#include <windows.h>

#include <algorithm>

namespace {

bool EndsWithFolderMark(const std::wstring& entry) {
  return entry.size() >= 2 && entry[entry.size() - 1] == L'*' && entry[entry.size() - 2] == L'\\';
}

// The key lies at or below the given key: the same, or inside it when that is a folder's.
bool AtOrBelow(const std::wstring& key, const std::wstring& top) {
  if (key.size() < top.size() || key.compare(0, top.size(), top) != 0) return false;
  return key.size() == top.size() || top.back() == L'\\';
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

// The whole file; false when it exists but cannot be read (a missing file reads empty
// when allowed).
bool ReadWholeFile(const std::string& fileName, std::string& data, bool missingIsEmpty) {
  data.clear();
  HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    return missingIsEmpty && (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND);
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    data.append(buffer, got);
  }
  CloseHandle(file);
  return ok;
}

// Writes a new file beside the old one and puts it in the old one's place, so that a
// failed write leaves the old file as it was.
bool ReplaceWholeFile(const std::string& fileName, const std::string& data) {
  const std::string temp = fileName + ".new";
  HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = data.empty() || (WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
                                   written == data.size());
  if (!CloseHandle(file) || !ok) {
    DeleteFileA(temp.c_str());
    return false;
  }
  if (MoveFileExA(temp.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  // Windows 9x has no MoveFileEx: the old file goes first.
  if (GetFileAttributesA(fileName.c_str()) != INVALID_FILE_ATTRIBUTES) DeleteFileA(fileName.c_str());
  if (MoveFileA(temp.c_str(), fileName.c_str())) return true;
  DeleteFileA(temp.c_str());
  return false;
}

// The file's lines, each with its own line end; a UTF-8 byte-order mark stays on the
// first line.
std::vector<std::string> SplitLines(const std::string& data) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < data.size()) {
    size_t end = data.find_first_of("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(data.substr(at));
      break;
    }
    end += (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') ? 2 : 1;
    lines.push_back(data.substr(at, end - at));
    at = end;
  }
  return lines;
}

std::string Trimmed(const std::string& line, size_t from = 0) {
  std::string s = line.substr(std::min(from, line.size()));
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t start = 0;
  while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
  return s.substr(start);
}

// The name of a section header line ("[name]"); false for any other line.
bool SectionHeader(const std::string& line, bool first, std::string& name) {
  std::string t = Trimmed(line, first && line.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
  if (t.empty() || t[0] != '[') return false;
  const size_t close = t.find(']');
  name = Trimmed(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// Section names compare as the system compares them: ignoring the case of ASCII letters.
bool SameSection(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 32) : a[i];
    const char y = (b[i] >= 'a' && b[i] <= 'z') ? static_cast<char>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

// The key of a line of the section: the text before the "=" that ends it (a path may
// hold "=" itself), else before its first "=", else the whole line; blank lines and
// comments have none.
bool KeyOfLine(const std::string& line, std::string& key) {
  std::string t = Trimmed(line);
  if (t.empty() || t[0] == ';') return false;
  if (t.back() == '=') {
    t.pop_back();
  } else if (t.find('=') != std::string::npos) {
    t = t.substr(0, t.find('='));
  }
  key = Trimmed(t);
  return !key.empty();
}

}  // namespace

std::wstring SelectionEntry(const std::wstring& path, bool folder) {
  if (!folder) return path;
  return path + (!path.empty() && path.back() == L'\\' ? L"*" : L"\\*");
}

std::wstring SelectionKey(const std::wstring& entryOrPath, bool folder) {
  std::wstring key = entryOrPath;
  if (EndsWithFolderMark(key)) {
    key.pop_back();
  } else if (folder && (key.empty() || key.back() != L'\\')) {
    key += L'\\';
  }
  if (!key.empty()) CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
  return key;
}

TJamShellLink::TJamShellLink(TComponent* owner) : TComponent(owner) {}

TJamShellLink::~TJamShellLink() { links_.clear(); }

void TJamShellLink::Rebuild() {
  keys_.clear();
  index_.clear();
  for (const std::wstring& entry : list_) {
    keys_.push_back(SelectionKey(entry));
    ++index_[keys_.back()];
  }
}

void TJamShellLink::Changed() {
  if (updating_ > 0) {
    pending_ = true;
    return;
  }
  pending_ = false;
  const std::vector<TNotifyEvent> links = links_;
  for (const TNotifyEvent& link : links) link(this);
  OnChange(this);
}

void TJamShellLink::BeginUpdate() { ++updating_; }

void TJamShellLink::EndUpdate() {
  if (updating_ == 0 || --updating_ > 0) return;
  if (pending_) Changed();
}

void TJamShellLink::SetSelectionList(const std::vector<std::wstring>& paths) {
  list_ = paths;
  Rebuild();
  Changed();
}

void TJamShellLink::ClearSelection() {
  if (list_.empty()) return;
  list_.clear();
  Rebuild();
  Changed();
}

bool TJamShellLink::RemoveSelection(const std::wstring& entry) {
  const std::wstring key = SelectionKey(entry);
  bool removed = false;
  for (size_t i = list_.size(); i-- > 0;) {
    if (keys_[i] != key) continue;
    list_.erase(list_.begin() + i);
    removed = true;
  }
  if (!removed) return false;
  Rebuild();
  Changed();
  return true;
}

TCheckBoxState TJamShellLink::StateOf(const std::wstring& path, bool folder) const {
  if (index_.empty() || path.empty()) return cbUnchecked;
  const std::wstring key = SelectionKey(path, folder);
  if (index_.count(key)) return cbChecked;
  // A folder above it, at every backslash of the key.
  for (size_t at = key.find(L'\\'); at != std::wstring::npos && at + 1 < key.size(); at = key.find(L'\\', at + 1)) {
    if (index_.count(key.substr(0, at + 1))) return cbChecked;
  }
  if (!folder) return cbUnchecked;
  // Keys below the folder sort right after its own key.
  auto below = index_.upper_bound(key);
  return below != index_.end() && AtOrBelow(below->first, key) ? cbGrayed : cbUnchecked;
}

void TJamShellLink::Tick(const std::wstring& path, bool folder) {
  const std::wstring key = SelectionKey(path, folder);
  for (size_t at = key.find(L'\\'); at != std::wstring::npos && at + 1 < key.size(); at = key.find(L'\\', at + 1)) {
    if (index_.count(key.substr(0, at + 1))) return;  // a folder above already has it
  }
  BeginUpdate();
  int at = Untick(path, folder);
  InsertEntries(at < 0 ? SelectionCount() : at, {SelectionEntry(path, folder)});
  EndUpdate();
}

int TJamShellLink::Untick(const std::wstring& path, bool folder) {
  const std::wstring key = SelectionKey(path, folder);
  int first = -1;
  for (size_t i = list_.size(); i-- > 0;) {
    if (!AtOrBelow(keys_[i], key)) continue;
    list_.erase(list_.begin() + i);
    keys_.erase(keys_.begin() + i);
    first = static_cast<int>(i);
  }
  if (first < 0) return -1;
  Rebuild();
  Changed();
  return first;
}

void TJamShellLink::InsertEntries(int at, const std::vector<std::wstring>& entries) {
  if (entries.empty()) return;
  at = std::max(0, std::min(at, SelectionCount()));
  list_.insert(list_.begin() + at, entries.begin(), entries.end());
  Rebuild();
  Changed();
}

bool TJamShellLink::LoadFromIni(const std::string& fileName, const std::string& section) {
  std::string data;
  std::vector<std::wstring> paths;
  const bool read = ReadWholeFile(fileName, data, false);
  bool inside = false, seen = false;
  const std::vector<std::string> lines = SplitLines(data);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (SectionHeader(lines[i], i == 0, name)) {
      // The first section of that name counts, as with the system's functions.
      inside = !seen && SameSection(name, section);
      seen = seen || inside;
      continue;
    }
    std::string key;
    if (inside && KeyOfLine(lines[i], key)) paths.push_back(FromUtf8(key));
  }
  SetSelectionList(paths);
  return read;
}

bool TJamShellLink::SaveToIni(const std::string& fileName, const std::string& section) const {
  std::string data;
  if (!ReadWholeFile(fileName, data, true)) return false;
  std::string block = "[" + section + "]\r\n";
  for (const std::wstring& entry : list_) {
    if (!entry.empty()) block += ToUtf8(entry) + "=\r\n";
  }
  // Every other line stays; the section goes where its first copy was.
  std::string out;
  bool inside = false, placed = false;
  const std::vector<std::string> lines = SplitLines(data);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (SectionHeader(lines[i], i == 0, name)) {
      inside = SameSection(name, section);
      if (inside && !placed) {
        if (i == 0 && lines[0].compare(0, 3, "\xEF\xBB\xBF") == 0) out += "\xEF\xBB\xBF";
        out += block;
        placed = true;
      }
    }
    if (!inside) out += lines[i];
  }
  if (!placed) {
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
    out += block;
  }
  return ReplaceWholeFile(fileName, out);
}

void TJamShellLink::AddChangeLink(TNotifyEvent link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TJamShellLink::RemoveChangeLink(TNotifyEvent link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}
