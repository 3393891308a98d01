// The folder model that one backup or restore run works on: a list of drive roots, each
// the top of a tree of folders and files. Every node is an owning list of its children,
// and its owner is its parent (a drive root's owner is the root list), so deleting the
// root list frees the whole tree. A node stores only its own name and builds its full
// path from its parents. The node classes are a few lines each and live together here;
// their Windows variants, which the runs use, are in Clwinfolder.h.
#pragma once

#include <cstdint>

#include "common/Clorvuobjectlist.h"

// A node: a drive root, a folder or a file.
class clOrvuFolderItem : public clOrvuObjectList {
 public:
  ~clOrvuFolderItem() override;

  virtual bool IsFile() { return false; }
  // The stored name (borrowed), or null when the node has none.
  virtual const wchar_t* GetItemName() { return name_; }
  // Replaces the name with a copy of the first length characters of text (a length
  // below 1 means the text's own length). False for a null or empty text or when memory
  // runs out; the node then has no name.
  virtual bool SetItemName(const wchar_t* text, int length);
  // Writes the parent's path, "\" and the name, NUL-terminated; returns the number of
  // characters written, 0 when the node has no name or parent, the parent fails, or the
  // result and its NUL do not fit in capacity characters.
  virtual int BuildPath(wchar_t* buffer, int capacity);

  int NameLength() const { return nameLength_; }

  // Set by a run's scan once it has listed this folder or counted this file, so that
  // selection items that overlap take each folder and file once.
  bool Scanned = false;

 private:
  wchar_t* name_ = nullptr;
  int nameLength_ = 0;
};

// A file with its size in bytes.
class clOrvuFolderFile : public clOrvuFolderItem {
 public:
  bool IsFile() override { return true; }

  uint64_t Size = 0;
};

// A folder; its children are folders and files in any mix.
class clOrvuFolder : public clOrvuFolderItem {
 public:
  virtual bool IsRoot() { return false; }
  // Factories of a new, unnamed, unlinked child; null when memory runs out.
  virtual clOrvuFolderFile* NewFile();
  virtual clOrvuFolder* NewFolder();
};

// A drive root: it has no name, only a drive letter, and its path is "X:".
class clOrvuRootFolder : public clOrvuFolder {
 public:
  // A root is named by its letter only.
  bool SetItemName(const wchar_t*, int) override { return false; }
  // Writes "X:" and returns 2; 0 for a null buffer, no letter or a capacity of 2 or less.
  int BuildPath(wchar_t* buffer, int capacity) override;
  bool IsRoot() override { return true; }

  char Letter = 0;
};

// The list of drive roots of one folder model; deleting it deletes the whole tree.
class clOrvuRootFolderList : public clOrvuObjectList {
 public:
  // A new, unlinked root without a letter; null when memory runs out.
  virtual clOrvuRootFolder* NewRootFolder();
};
