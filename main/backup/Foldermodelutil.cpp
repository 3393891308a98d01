/*
 * Finds or makes nodes in a tree of drive roots, folders and files, starting from a path text or a
 * directory-listing record, and turns a node back into its path. The path functions check the
 * "X:\" prefix, get the root from FindOrAddRoot and pass the rest to WalkToLastComponent, which
 * goes down one component at a time. Lookups of folders and files share FindChild, so one rule
 * decides which names are the same. ItemPath and ItemSearchPattern write to one static buffer
 * without a lock, so a result must be used or copied before either is called again.
 */
#include "main/backup/Foldermodelutil.h"

#include <cwchar>

#include "common/Fileutil.h"
#include "common/Memutil.h"
#include "main/backup/Clfilebackupapi.h"
#include "main/backup/Clorvufolderitem.h"
#include "main/backup/Clwinfolder.h"

namespace {

// Room for the path, "\*" and the NUL.
wchar_t itemPathBuffer[kItemPathCapacity + 2];

// Length of the text, but no more than limit characters.
int BoundedLength(const wchar_t* text, int limit) {
  // The limit is tested before the character is read, so a text without a NUL is not read past it.
  // A limit of 0 or less gives 0.
  int n = 0;
  while (n < limit && text[n]) ++n;
  return n;
}

// Goes through the children in list order and returns the first match. The lengths are compared
// because SameItemName looks at no more than length characters: without that test "Data" would
// match a child named "Database". isWanted also protects the cast to Child, so it must accept only
// nodes of that type.
template <class Child, class IsWanted>
Child* FindChild(clOrvuFolder* folder, const wchar_t* name, int length, IsWanted isWanted) {
  if (!folder || !name) return nullptr;
  for (clOrvuObject* item = folder->First(); item; item = item->Next()) {
    auto* child = static_cast<clOrvuFolderItem*>(item);
    if (isWanted(child) && child->NameLength() == length && SameItemName(child->GetItemName(), name, length)) {
      return static_cast<Child*>(child);
    }
  }
  return nullptr;
}

// Takes over the child, which may be null when its creation failed. It is named before it is
// linked, so a failed naming can delete a node that the folder's list has never held.
template <class Child>
Child* AddNamedChild(clOrvuFolder* folder, Child* child, const wchar_t* name, int length) {
  if (!child) return nullptr;
  if (!child->SetItemName(name, length)) {
    delete child;
    return nullptr;
  }
  folder->Append(child);
  child->SetOwner(folder);
  return child;
}

// A new child owned by the folder, named from the record; deleted when naming fails.
template <class Child>
Child* NamedFromRecord(clOrvuFolder* folder, Child* child, const WIN32_FIND_DATAW& record) {
  if (!child) return nullptr;
  child->SetOwner(folder);
  if (!child->SetItemName(record.cFileName, 0)) {
    delete child;
    return nullptr;
  }
  return child;
}

// Walks every component but the last as a folder; gives the folder that holds the last
// component and that component's position and length.
clOrvuFolder* WalkToLastComponent(clOrvuFolder* folder, const wchar_t*& text, int& length) {
  // With "Data\Sub\a.txt" and length 14, the first round takes "Data" and leaves 9 characters, the
  // second takes "Sub" and leaves 5, and the third finds no backslash and returns the folder Sub
  // with text at "a.txt". Text and length are references, so the caller's variables move along.
  for (;;) {
    const wchar_t* slash = std::wmemchr(text, L'\\', BoundedLength(text, length));
    if (!slash) {
      length = BoundedLength(text, length);
      return folder;
    }
    int n = static_cast<int>(slash - text);
    // A leading or doubled backslash gives n = 0, which FindOrAddFolderChild refuses, so the walk
    // ends with null. Folders made for earlier components stay in the tree.
    folder = FindOrAddFolderChild(folder, text, n);
    if (!folder) return nullptr;
    text = slash + 1;
    length -= n + 1;
  }
}

}  // namespace

wchar_t FoldAsciiCase(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

// Does not check that either name ends after length characters; callers compare the lengths first.
// A length of 0 makes two non-null names equal.
bool SameItemName(const wchar_t* a, const wchar_t* b, int length) {
  if (!a || !b) return false;
  for (int i = 0; i < length; ++i) {
    if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) return false;
  }
  return true;
}

const wchar_t* ItemPath(clOrvuFolderItem* node) {
  if (!node || node->BuildPath(itemPathBuffer, kItemPathCapacity) == 0) return nullptr;
  return itemPathBuffer;
}

const wchar_t* ItemSearchPattern(clOrvuFolderItem* node) {
  if (!node) return nullptr;
  int n = node->BuildPath(itemPathBuffer, kItemPathCapacity);
  if (n == 0) return nullptr;
  // For "C:\Data" n is 7, so the backslash goes to index 7, the star to 8 and the NUL to 9. The
  // longest path has 1023 characters and puts the NUL at index 1025, the last element of the
  // buffer.
  itemPathBuffer[n] = L'\\';
  itemPathBuffer[n + 1] = L'*';
  itemPathBuffer[n + 2] = 0;
  return itemPathBuffer;
}

clOrvuRootFolder* FindOrAddRoot(clOrvuRootFolderList* list, char letter) {
  if (!list || letter == 0) return nullptr;
  for (clOrvuObject* item = list->First(); item; item = item->Next()) {
    auto* root = static_cast<clOrvuRootFolder*>(item);
    if (root->Letter == letter) return root;
  }
  clOrvuRootFolder* root = list->NewRootFolder();
  if (!root) return nullptr;
  root->Letter = letter;
  list->Append(root);
  root->SetOwner(list);
  return root;
}

clOrvuFolder* FindOrCreateFolderByPath(clOrvuRootFolderList* list, const wchar_t* path, int length) {
  if (!path || length < 2 || path[1] != L':') return nullptr;
  clOrvuRootFolder* root = FindOrAddRoot(list, static_cast<char>(path[0] & 0xFF));
  // "D:" alone means the root itself. "D:\rest" has length 7 and passes on "rest" with length 4,
  // while "D:\" passes on length 0 and gives null, with the root already added by then.
  if (!root || length == 2) return root;
  if (path[2] != L'\\') return nullptr;
  return FindOrCreateFolderPath(root, path + 3, length - 3);
}

clOrvuFolderFile* FindOrCreateFileByPath(clOrvuRootFolderList* list, const wchar_t* path, int length) {
  // A file needs at least one character after "X:\", so a bare root path is turned away here,
  // before any root is added to the list.
  if (!path || length <= 3 || path[1] != L':' || path[2] != L'\\') return nullptr;
  clOrvuRootFolder* root = FindOrAddRoot(list, static_cast<char>(path[0] & 0xFF));
  if (!root) return nullptr;
  return FindOrCreateFilePath(root, path + 3, length - 3);
}

clOrvuFolderFile* AddFileByPath(clOrvuRootFolderList* list, const wchar_t* path, int length) {
  clOrvuFolderFile* file = FindOrCreateFileByPath(list, path, length);
  // The cast gives null for a failed lookup and for a file node of another class, which then gets
  // no file data. ReadFileInfo receives the path up to its NUL, not its first length characters,
  // so the path must end at length.
  if (auto* winFile = dynamic_cast<clWinFolderFile*>(file)) ReadFileInfo(winFile, path);
  return file;
}

HANDLE OpenSourceFile(const wchar_t* path) {
  return FileBackupApi.CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

void ReadFileInfo(clWinFolderFile* file, const wchar_t* path) {
  if (!file) return;
  HANDLE handle = OpenSourceFile(path);
  if (handle == INVALID_HANDLE_VALUE) return;
  file->Size = GetFileSize64(handle);
  // The attributes are read by path while the handle is still open. Its share mode does not
  // include deletion, so the file cannot be deleted or renamed between these steps, and size,
  // attributes and times belong to the same file.
  DWORD attributes = FileBackupApi.GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) file->Attributes = attributes;
  FILETIME creation, access, write;
  if (GetFileTime(handle, &creation, &access, &write)) {
    file->CreationTime = creation;
    file->LastAccessTime = access;
    file->LastWriteTime = write;
  }
  CloseFileHandle(handle);
}

clOrvuFolder* NewFolderFromFindData(clOrvuFolder* folder, const WIN32_FIND_DATAW& record) {
  return folder ? NamedFromRecord(folder, folder->NewFolder(), record) : nullptr;
}

clOrvuFolderFile* NewFileFromFindData(clOrvuFolder* folder, const WIN32_FIND_DATAW& record) {
  clOrvuFolderFile* child = folder ? NamedFromRecord(folder, folder->NewFile(), record) : nullptr;
  if (auto* winFile = dynamic_cast<clWinFolderFile*>(child)) {
    winFile->SetFromFindData(record);
  } else if (child) {
    // A listing record holds the size in two 32-bit halves: high 1 and low 5 mean 4294967301
    // bytes.
    child->Size = Uint64FromHalves(record.nFileSizeHigh, record.nFileSizeLow);
  }
  return child;
}

// Folders and files are looked up separately, so a folder and a file of the same name can both be
// children of one folder.
clOrvuFolder* FindFolderChild(clOrvuFolder* folder, const wchar_t* name, int length) {
  return FindChild<clOrvuFolder>(folder, name, length, [](clOrvuFolderItem* c) { return !c->IsFile(); });
}

clOrvuFolderFile* FindFileChild(clOrvuFolder* folder, const wchar_t* name, int length) {
  return FindChild<clOrvuFolderFile>(folder, name, length, [](clOrvuFolderItem* c) { return c->IsFile(); });
}

clOrvuFolder* FindOrAddFolderChild(clOrvuFolder* folder, const wchar_t* name, int length) {
  if (!folder || !name || length < 1) return nullptr;
  if (clOrvuFolder* found = FindFolderChild(folder, name, length)) return found;
  return AddNamedChild(folder, folder->NewFolder(), name, length);
}

clOrvuFolderFile* FindOrAddFileChild(clOrvuFolder* folder, const wchar_t* name, int length) {
  if (!folder || !name || length < 1) return nullptr;
  if (clOrvuFolderFile* found = FindFileChild(folder, name, length)) return found;
  return AddNamedChild(folder, folder->NewFile(), name, length);
}

clOrvuFolder* FindOrCreateFolderPath(clOrvuFolder* folder, const wchar_t* text, int length) {
  if (!folder || !text || length < 1) return nullptr;
  folder = WalkToLastComponent(folder, text, length);
  return folder ? FindOrAddFolderChild(folder, text, length) : nullptr;
}

clOrvuFolderFile* FindOrCreateFilePath(clOrvuFolder* folder, const wchar_t* text, int length) {
  if (!folder || !text || length < 1) return nullptr;
  folder = WalkToLastComponent(folder, text, length);
  return folder ? FindOrAddFileChild(folder, text, length) : nullptr;
}
