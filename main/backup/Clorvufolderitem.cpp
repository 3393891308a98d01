/*
 * Keeps each node's own name and assembles full paths by recursing through the owners up to a
 * drive root, which ends the recursion with its letter.
 */
#include "main/backup/Clorvufolderitem.h"

#include <cwchar>
#include <new>

#include "common/Memutil.h"

clOrvuFolderItem::~clOrvuFolderItem() { MemFree(name_); }

bool clOrvuFolderItem::SetItemName(const wchar_t* text, int length) {
  // The old name is freed before the copy, so text must not point into it.
  MemFree(name_);
  name_ = nullptr;
  nameLength_ = 0;
  if (!text) return false;
  if (length < 1) length = static_cast<int>(std::wcslen(text));
  if (length < 1) return false;
  name_ = static_cast<wchar_t*>(MemAllocZero((static_cast<size_t>(length) + 1) * sizeof(wchar_t)));
  if (!name_) return false;
  std::wmemcpy(name_, text, length);
  nameLength_ = length;
  return true;
}

int clOrvuFolderItem::BuildPath(wchar_t* buffer, int capacity) {
  if (!buffer || !name_) return 0;
  // The owner link is enough: a node can build its path before it is linked.
  auto* parent = dynamic_cast<clOrvuFolderItem*>(Owner());
  // The cast also gives null when the owner is a plain list and not a node.
  if (!parent) return 0;
  int n = parent->BuildPath(buffer, capacity);
  // After "C:" (n = 2) a five-character name needs 2 + 1 + 5 = 8 characters, so capacity must be
  // at least 9. On failure the buffer may already hold the parent's path.
  if (n <= 0 || n + 1 + nameLength_ >= capacity) return 0;
  buffer[n] = L'\\';
  std::wmemcpy(buffer + n + 1, name_, nameLength_);
  n += 1 + nameLength_;
  buffer[n] = 0;
  return n;
}

clOrvuFolderFile* clOrvuFolder::NewFile() { return new (std::nothrow) clOrvuFolderFile(); }

clOrvuFolder* clOrvuFolder::NewFolder() { return new (std::nothrow) clOrvuFolder(); }

int clOrvuRootFolder::BuildPath(wchar_t* buffer, int capacity) {
  if (!buffer || Letter == 0 || capacity <= 2) return 0;
  buffer[0] = static_cast<unsigned char>(Letter);
  buffer[1] = L':';
  buffer[2] = 0;
  return 2;
}

clOrvuRootFolder* clOrvuRootFolderList::NewRootFolder() { return new (std::nothrow) clOrvuRootFolder(); }
