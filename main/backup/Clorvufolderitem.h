// A node of the folder model that one backup or restore run works on: a drive root, a
// folder or a file. Every node is an owning list of its children, and its owner is its
// parent (a drive root's owner is the root list), so deleting the root list frees the
// whole tree. A node stores only its own name and builds its full path from its parents.
#pragma once

#include "common/Clorvuobjectlist.h"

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

 private:
  wchar_t* name_ = nullptr;
  int nameLength_ = 0;
};
