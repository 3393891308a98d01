#include "main/backup/Clorvufolderitem.h"

#include <cwchar>

#include "common/Memutil.h"

clOrvuFolderItem::~clOrvuFolderItem() { MemFree(name_); }

bool clOrvuFolderItem::SetItemName(const wchar_t* text, int length) {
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
  if (!parent) return 0;
  int n = parent->BuildPath(buffer, capacity);
  if (n <= 0 || n + 1 + nameLength_ >= capacity) return 0;
  buffer[n] = L'\\';
  std::wmemcpy(buffer + n + 1, name_, nameLength_);
  n += 1 + nameLength_;
  buffer[n] = 0;
  return n;
}
