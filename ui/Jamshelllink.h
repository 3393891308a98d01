// The check-box selection of shell trees: a list of UTF-16 paths in the order they were
// ticked. A ticked folder is listed as its path and "\*" (X:\Data\*), a whole drive as
// X:\*, a ticked file as its full path. A folder entry covers everything below it, so a
// path is ticked when it or one of its folders is listed, and partly ticked (cbGrayed)
// when only something below it is. Comparisons ignore case; the list keeps the texts
// exactly as they were given. Trees linked to the selection (TJamShellTree::SetShellLink)
// show it and change it; every change runs OnChange and tells the linked trees.
// The selection can be kept in a section of an ini file: one key per path, the path
// encoded as UTF-8, with an empty value, in selection order. That section is read and
// written here byte for byte rather than through the system's 8-bit profile functions,
// which pass the keys through the system code page and so garble UTF-8 under a
// double-byte one (Japanese, Chinese, Korean); every other line of the file is kept.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ui/Closure.h"
#include "ui/Component.h"
#include "ui/Types.h"

class TJamShellLink : public TComponent {
 public:
  explicit TJamShellLink(TComponent* owner);
  ~TJamShellLink() override;

  const std::vector<std::wstring>& SelectionList() const { return list_; }
  int SelectionCount() const { return static_cast<int>(list_.size()); }
  // Takes the list as it is (order, spelling, duplicates).
  void SetSelectionList(const std::vector<std::wstring>& paths);
  void ClearSelection();
  // Removes every entry that names the same path as the given entry; true when one went.
  bool RemoveSelection(const std::wstring& entry);

  // The state of a path: cbChecked when it or a folder above it is listed, cbGrayed
  // when it is a folder with a listed entry below it, cbUnchecked otherwise.
  TCheckBoxState StateOf(const std::wstring& path, bool folder) const;

  // The edits the trees make (a tree's ticks). Tick: the path's entry replaces every
  // entry at or below it; the entry goes where the first of them was, or at the end.
  void Tick(const std::wstring& path, bool folder);
  // Removes every entry at or below the path; gives the index of the first one that
  // went (-1 for none).
  int Untick(const std::wstring& path, bool folder);
  // Puts entries in at an index (clamped to the list).
  void InsertEntries(int at, const std::vector<std::wstring>& entries);
  // Several edits tell the trees once, when the last EndUpdate comes.
  void BeginUpdate();
  void EndUpdate();

  // Reads the section's keys as the selection (empty when the file or section cannot be
  // read); false when the file cannot be read.
  bool LoadFromIni(const std::string& fileName, const std::string& section);
  // Replaces the section (erased first; created at the end of the file when missing)
  // with one key per entry; false when the file cannot be written.
  bool SaveToIni(const std::string& fileName, const std::string& section) const;

  // A tree's closure, run after every change.
  void AddChangeLink(TNotifyEvent link);
  void RemoveChangeLink(TNotifyEvent link);

  TNotifyEvent OnChange;

 private:
  void Rebuild();
  void Changed();

  std::vector<std::wstring> list_;
  std::vector<std::wstring> keys_;    // the entries' keys, as list_
  std::map<std::wstring, int> index_;  // key -> how many entries have it
  std::vector<TNotifyEvent> links_;
  int updating_ = 0;
  bool pending_ = false;
};

// The selection entry of a path: a folder's path with "\*" (a drive "X:\*"), a file's
// path as it is.
std::wstring SelectionEntry(const std::wstring& path, bool folder);
// The comparison key of an entry or path: upper case; a folder (entry ending in "\*",
// or a path given as folder) ends in one backslash.
std::wstring SelectionKey(const std::wstring& entryOrPath, bool folder = false);
