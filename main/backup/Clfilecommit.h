// A set of new files that take the place of old ones together: the copy of one backup
// file with its parts, or one restored file. Each new file is written under a
// temporary name in a folder on the same volume (or, when nothing stands at its final
// name and the caller allows it, directly under that name), flushed to the disk before
// it is renamed in, and put in place only when every file of the set is complete.
//
// Order of putting in place, so that a cut (a killed process, an unplugged disk) at any
// point leaves one complete set on the disk: the files added after the first go in
// first, from the last added to the second, each replacing its old file, which is moved
// aside into the temporary folder; then the old files that the new set no longer has
// are moved aside too; the first file added goes in last. A reader that judges the set
// by its first file (the backup's change test looks at part 0) therefore sees the old
// first file, or none, until the whole new set is in place.
//
// In-process failures are undone: PutInPlace undoes its own moves when one fails, and
// Undo takes back a set that was put in place when the caller's next step (the split
// record) fails. The old files moved aside are deleted by Finish; whatever was written
// and not put in place is deleted when the object goes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class clFileCommit {
 public:
  // Temporary files are made in tempFolder (no trailing "\"), named with prefix.
  clFileCommit(std::wstring tempFolder, std::wstring prefix);
  ~clFileCommit();
  clFileCommit(const clFileCommit&) = delete;
  clFileCommit& operator=(const clFileCommit&) = delete;

  // Creates the new file for the final path and gives its handle, open for writing.
  // With direct, a file whose final name is free is written under that name at once.
  // A folder at the final name is not replaced (ERROR_ACCESS_DENIED). 0 or an error.
  DWORD Create(const std::wstring& final, bool direct, HANDLE& handle);
  // Closes the handle of the file added last; when error is 0, a file that will be
  // renamed in is flushed first. Returns error, or the flush's or the close's error.
  DWORD Close(HANDLE handle, DWORD error);
  // Where the file added as number index is written now.
  const std::wstring& WrittenPath(size_t index) const { return files_[index].written; }
  size_t Count() const { return files_.size(); }

  // Puts the set in place as described above; retired are old files with no new
  // counterpart (a missing one is skipped). On failure every move is undone.
  DWORD PutInPlace(const std::vector<std::wstring>& retired);
  // Takes back a set that PutInPlace put in place: the new files return to their
  // temporary names, the old files to theirs. Best effort.
  void Undo();
  // Deletes the old files that were moved aside; the set stays in place.
  void Finish();

 private:
  struct clNewFile {
    std::wstring final;
    std::wstring written;
    bool direct;
  };
  struct clMove {
    std::wstring from;
    std::wstring to;
    bool aside;  // an old file moved to a temporary name
  };
  std::wstring NextTempName();
  DWORD MoveAside(const std::wstring& path);
  DWORD MoveIn(const clNewFile& file);

  std::wstring tempFolder_;
  std::wstring prefix_;
  std::vector<clNewFile> files_;
  std::vector<clMove> moves_;  // done by PutInPlace, in order
  bool placed_ = false;
};
