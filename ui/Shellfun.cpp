/*
 * Works with the shell's items in two forms, id lists and file system paths. An id list is a chain
 * of entries that each begin with their own byte length, closed by a zero length. Questions about
 * one item mostly go through BindParent, which splits an absolute list into the parent folder
 * object and the item's last id, and then ask that folder. Lists are allocated with CoTaskMemAlloc
 * and go back through ShellFreeIdList. The path functions compare upper-case keys that end in a
 * backslash to choose a drop effect, and hand copies and moves to SHFileOperationW.
 */
#include "ui/Shellfun.h"

#include <shellapi.h>

#include <cstring>

namespace {

// The bytes of an id list with its terminating zero.
UINT IdListSize(const ITEMIDLIST* list) {
  // A null list has size 0 and an empty one 2, its terminator alone; entries of 20 and 30 bytes
  // make 52.
  if (!list) return 0;
  UINT size = sizeof(USHORT);
  for (const auto* id = reinterpret_cast<const BYTE*>(list); reinterpret_cast<const SHITEMID*>(id)->cb;
       id += reinterpret_cast<const SHITEMID*>(id)->cb) {
    size += reinterpret_cast<const SHITEMID*>(id)->cb;
  }
  return size;
}

// The last id of a list (the terminating zero for an empty list).
const ITEMIDLIST* LastId(const ITEMIDLIST* list) {
  const auto* id = reinterpret_cast<const BYTE*>(list);
  // Stays one entry behind id. The result points into the given list and is not a copy.
  const BYTE* last = id;
  while (reinterpret_cast<const SHITEMID*>(id)->cb) {
    last = id;
    id += reinterpret_cast<const SHITEMID*>(id)->cb;
  }
  return reinterpret_cast<const ITEMIDLIST*>(last);
}

// An absolute list of a folder's list and a child's id within it.
ITEMIDLIST* CombineIdLists(const ITEMIDLIST* folder, const ITEMIDLIST* child) {
  // The folder's terminator is dropped and the child's kept: lists of 52 and 32 bytes combine to
  // 50 + 32 = 82.
  const UINT head = IdListSize(folder) - sizeof(USHORT);
  const UINT tail = IdListSize(child);
  auto* list = static_cast<BYTE*>(CoTaskMemAlloc(head + tail));
  if (!list) return nullptr;
  memcpy(list, folder, head);
  memcpy(list + head, child, tail);
  return reinterpret_cast<ITEMIDLIST*>(list);
}

// The caller releases the returned object.
IShellFolder* Desktop() {
  IShellFolder* desktop = nullptr;
  return SUCCEEDED(SHGetDesktopFolder(&desktop)) ? desktop : nullptr;
}

// The folder object of an absolute list (the desktop for the empty list).
IShellFolder* BindFolder(const ITEMIDLIST* list) {
  IShellFolder* desktop = Desktop();
  // The empty list stands for the desktop itself, so its object is returned as it is and the
  // reference passes to the caller.
  if (!desktop || !list || !reinterpret_cast<const SHITEMID*>(list)->cb) return desktop;
  IShellFolder* folder = nullptr;
  if (FAILED(desktop->BindToObject(list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)))) {
    folder = nullptr;
  }
  // The bound folder has its own reference and outlives the desktop object.
  desktop->Release();
  return folder;
}

// The folder that holds an item, and the item's own id within it.
IShellFolder* BindParent(const ITEMIDLIST* item, const ITEMIDLIST** child) {
  // The empty list has no parent. On success the child points into the item's list, so that list
  // must stay alive as long as the child is used.
  if (!item || !reinterpret_cast<const SHITEMID*>(item)->cb) return nullptr;
  *child = LastId(item);
  ITEMIDLIST* parent = ShellCloneIdList(item);
  if (!parent) return nullptr;
  // Cut the copy at its last id.
  memset(reinterpret_cast<BYTE*>(parent) + (reinterpret_cast<const BYTE*>(*child) - reinterpret_cast<const BYTE*>(item)),
         0, sizeof(USHORT));
  // For a list of one id the cut copy is empty, and the desktop is the parent.
  IShellFolder* folder = BindFolder(parent);
  ShellFreeIdList(parent);
  return folder;
}

// Turns the three forms of a shell string into text. The wide form's memory is freed here, so a
// STRRET can be converted only once.
std::wstring StrRetText(STRRET& text, const ITEMIDLIST* child) {
  std::wstring out;
  switch (text.uType) {
    case STRRET_WSTR:
      if (text.pOleStr) {
        out = text.pOleStr;
        CoTaskMemFree(text.pOleStr);
      }
      break;
    case STRRET_OFFSET: {
      // In this form the ANSI text lies inside the id itself, at an offset from its start.
      const char* s = reinterpret_cast<const char*>(child) + text.uOffset;
      const int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
      // The count includes the terminator, so 1 is an empty text and 0 a failure; both leave the
      // result empty.
      if (n > 1) {
        out.resize(n - 1);
        MultiByteToWideChar(CP_ACP, 0, s, -1, &out[0], n);
      }
      break;
    }
    case STRRET_CSTR: {
      const int n = MultiByteToWideChar(CP_ACP, 0, text.cStr, -1, nullptr, 0);
      if (n > 1) {
        out.resize(n - 1);
        MultiByteToWideChar(CP_ACP, 0, text.cStr, -1, &out[0], n);
      }
      break;
    }
    default:
      break;
  }
  return out;
}

std::wstring NameOf(IShellFolder* folder, const ITEMIDLIST* child, SHGDNF how) {
  STRRET text = {};
  if (FAILED(folder->GetDisplayNameOf(child, how, &text))) return std::wstring();
  return StrRetText(text, child);
}

// The folder's path as a key for comparisons: upper case, ending in one backslash.
std::wstring FolderKey(const std::wstring& path) {
  std::wstring key = path;
  // The closing backslash limits prefix comparisons to whole names: "C:\AB\" is no prefix of
  // "C:\ABC\", though "C:\AB" is one of "C:\ABC".
  if (key.empty() || key.back() != L'\\') key += L'\\';
  CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
  return key;
}

// The folder a path lies in, as a key ("X:\" for an item of a drive's root).
std::wstring ParentKey(const std::wstring& path) {
  std::wstring p = path;
  while (!p.empty() && p.back() == L'\\') p.pop_back();
  const size_t cut = p.find_last_of(L'\\');
  // "C:\Docs\a.txt" gives "C:\DOCS\"; a name without a backslash gives an empty key.
  return cut == std::wstring::npos ? std::wstring() : FolderKey(p.substr(0, cut + 1));
}

// The drive or share a path lies on: "X:" or "\\server\share", upper case.
std::wstring RootKey(const std::wstring& path) {
  std::wstring root;
  if (path.size() >= 2 && path[1] == L':') {
    root = path.substr(0, 2);
  } else if (path.compare(0, 2, L"\\\\") == 0) {
    const size_t server = path.find(L'\\', 2);
    const size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
    // "\\server\share\dir" is cut before its fourth backslash. When the share or its closing
    // backslash is missing, the position is npos and the whole path is taken.
    root = path.substr(0, share);
  }
  if (!root.empty()) CharUpperBuffW(&root[0], static_cast<DWORD>(root.size()));
  return root;
}

// True for "C:", "C:\" and "\\server\share", and for an empty path. A relative path has an empty
// root key and is no root.
bool IsRootPath(const std::wstring& path) {
  std::wstring p = path;
  while (!p.empty() && p.back() == L'\\') p.pop_back();
  return p.empty() || FolderKey(p) == FolderKey(RootKey(p));
}

// A double-NUL-terminated list of paths, as SHFileOperation takes them.
std::wstring PathList(const std::vector<std::wstring>& paths) {
  // The paths "a" and "b" become a, NUL, b, NUL, NUL.
  std::wstring list;
  for (const std::wstring& p : paths) {
    list += p;
    list += L'\0';
  }
  list += L'\0';
  return list;
}

// Shared by the icon functions and ShellSmallImages, so that the indexes belong to the list it
// returns.
const UINT kIconFlags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON;

}  // namespace

// The caller owns the list and frees it with ShellFreeIdList.
ITEMIDLIST* ShellSpecialFolderIdList(int csidl) {
  ITEMIDLIST* list = nullptr;
  return SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) ? list : nullptr;
}

ITEMIDLIST* ShellPathIdList(const std::wstring& path) {
  IShellFolder* desktop = Desktop();
  if (!desktop) return nullptr;
  ITEMIDLIST* list = nullptr;
  ULONG eaten = 0;
  // ParseDisplayName takes a writable buffer, hence the copy.
  std::wstring text = path;
  if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, &text[0], &eaten, &list, nullptr))) list = nullptr;
  desktop->Release();
  return list;
}

ITEMIDLIST* ShellCloneIdList(const ITEMIDLIST* list) {
  if (!list) return nullptr;
  const UINT size = IdListSize(list);
  void* copy = CoTaskMemAlloc(size);
  if (copy) memcpy(copy, list, size);
  return static_cast<ITEMIDLIST*>(copy);
}

void ShellFreeIdList(ITEMIDLIST* list) { CoTaskMemFree(list); }

bool ShellListFolder(const ITEMIDLIST* folderList, bool nonFolders, bool hidden, std::vector<TShellFolderItem>& items) {
  // Cleared before anything can fail, so no old items remain when false is returned.
  items.clear();
  IShellFolder* folder = BindFolder(folderList);
  if (!folder) return false;
  IEnumIDList* list = nullptr;
  const SHCONTF flags = SHCONTF_FOLDERS | (nonFolders ? SHCONTF_NONFOLDERS : 0) | (hidden ? SHCONTF_INCLUDEHIDDEN : 0);
  const HRESULT hr = folder->EnumObjects(nullptr, flags, &list);
  if (FAILED(hr)) {
    folder->Release();
    return false;
  }
  ITEMIDLIST* child = nullptr;
  ULONG got = 0;
  // EnumObjects can succeed without giving an enumerator; the folder then counts as empty, not as
  // failed.
  while (list && list->Next(1, &child, &got) == S_OK && got == 1) {
    TShellFolderItem item;
    // The mask goes in as the attributes asked for and comes back as the ones the item has.
    item.attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_HIDDEN;
    const ITEMIDLIST* one = child;
    if (FAILED(folder->GetAttributesOf(1, &one, &item.attributes))) item.attributes = 0;
    item.name = NameOf(folder, child, SHGDN_INFOLDER);
    // Items outside the file system, such as virtual folders, keep an empty path.
    if (item.attributes & SFGAO_FILESYSTEM) item.path = NameOf(folder, child, SHGDN_FORPARSING);
    // The enumerated id is relative to the folder and is freed below; the item carries a separate
    // absolute list. An item whose list can't be allocated is left out.
    item.idList = CombineIdLists(folderList, child);
    CoTaskMemFree(child);
    if (item.idList) items.push_back(item);
  }
  if (list) list->Release();
  folder->Release();
  return true;
}

ULONG ShellAttributes(const ITEMIDLIST* item, ULONG asked) {
  const ITEMIDLIST* child = nullptr;
  IShellFolder* parent = BindParent(item, &child);
  if (!parent) {
    // The desktop itself.
    return item ? asked & (SFGAO_FOLDER | SFGAO_FILESYSANCESTOR) : 0;
  }
  // In and out: the asked bits are replaced by the folder's answer, or by 0 when the call fails.
  ULONG attributes = asked;
  if (FAILED(parent->GetAttributesOf(1, &child, &attributes))) attributes = 0;
  parent->Release();
  return attributes;
}

std::wstring ShellDisplayName(const ITEMIDLIST* item) {
  SHFILEINFOW info = {};
  // SHGFI_PIDL makes the call read its first argument as an id list, which is why the cast is
  // needed.
  if (!SHGetFileInfoW(reinterpret_cast<LPCWSTR>(item), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME)) {
    return std::wstring();
  }
  return info.szDisplayName;
}

std::wstring ShellPathDisplayName(const std::wstring& path) {
  SHFILEINFOW info = {};
  if (!SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME)) return std::wstring();
  return info.szDisplayName;
}

HIMAGELIST ShellSmallImages() {
  SHFILEINFOW info = {};
  // With SHGFI_SYSICONINDEX the return value is the system's own image list, which callers must
  // not destroy.
  return reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, kIconFlags));
}

int ShellIconIndex(const ITEMIDLIST* item, bool open) {
  SHFILEINFOW info = {};
  if (!SHGetFileInfoW(reinterpret_cast<LPCWSTR>(item), 0, &info, sizeof info,
                      SHGFI_PIDL | kIconFlags | (open ? SHGFI_OPENICON : 0))) {
    // 0 is a valid icon index, so failure is -1.
    return -1;
  }
  return info.iIcon;
}

int ShellPathIconIndex(const std::wstring& path, DWORD attributes, bool open) {
  UINT flags = kIconFlags | (open ? SHGFI_OPENICON : 0);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // Searching for both characters finds a dot only in the last name: "C:\a.b\readme" stops at
    // the backslash and has no type.
    const size_t dot = path.find_last_of(L".\\");
    std::wstring type = dot != std::wstring::npos && path[dot] == L'.' ? path.substr(dot + 1) : std::wstring();
    if (!type.empty()) CharUpperBuffW(&type[0], static_cast<DWORD>(type.size()));
    static const wchar_t* const ownIcons[] = {L"EXE", L"ICO", L"LNK", L"CUR", L"ANI", L"PIF", L"URL", L"SCR", L"DLL"};
    bool own = false;
    for (const wchar_t* kind : ownIcons) own = own || type == kind;
    // The listed types can each have an icon of their own, so the file itself is asked. For the
    // others the extension and attributes are enough and the file isn't touched: "a.txt" takes
    // this path, "setup.exe" does not.
    if (!own) flags |= SHGFI_USEFILEATTRIBUTES;
  }
  SHFILEINFOW info = {};
  if (!SHGetFileInfoW(path.c_str(), attributes, &info, sizeof info, flags)) return -1;
  return info.iIcon;
}

// The result is an interface pointer of the type named by iid; the caller casts it and releases
// it.
void* ShellItemObject(HWND owner, const ITEMIDLIST* item, REFIID iid) {
  const ITEMIDLIST* child = nullptr;
  IShellFolder* parent = BindParent(item, &child);
  if (!parent) return nullptr;
  void* object = nullptr;
  if (FAILED(parent->GetUIObjectOf(owner, 1, &child, iid, nullptr, &object))) object = nullptr;
  parent->Release();
  return object;
}

std::vector<std::wstring> DataObjectPaths(IDataObject* data) {
  std::vector<std::wstring> paths;
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  // Null data or data without a file list gives an empty result.
  if (!data || FAILED(data->GetData(&format, &medium))) return paths;
  auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
  if (drop) {
    // With this index the call returns the number of files.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      // The length leaves out the terminator, so the buffer is one longer and is cut back
      // afterwards.
      const UINT length = DragQueryFileW(drop, i, nullptr, 0);
      std::wstring path(length + 1, L'\0');
      DragQueryFileW(drop, i, &path[0], length + 1);
      path.resize(length);
      if (!path.empty()) paths.push_back(path);
    }
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  return paths;
}

void SetPerformedDropEffect(IDataObject* data, DWORD effect) {
  if (!data) return;
  // Registering the same name again returns the same format, so nothing needs to be kept between
  // calls.
  FORMATETC format = {static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Performed DropEffect")), nullptr,
                      DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
  if (!medium.hGlobal) return;
  *static_cast<DWORD*>(GlobalLock(medium.hGlobal)) = effect;
  GlobalUnlock(medium.hGlobal);
  // The data object takes the memory when it accepts it.
  if (FAILED(data->SetData(&format, &medium, TRUE))) GlobalFree(medium.hGlobal);
}

int ShellCopyOrMove(HWND owner, const std::vector<std::wstring>& sources, const std::wstring& folder, bool move,
                    bool* aborted) {
  if (aborted) *aborted = false;
  if (sources.empty() || folder.empty()) return ERROR_INVALID_PARAMETER;
  // The operation holds only pointers into these two strings, so they must live until the call
  // returns.
  const std::wstring from = PathList(sources);
  const std::wstring to = PathList({folder});
  SHFILEOPSTRUCTW op = {};
  op.hwnd = owner;
  op.wFunc = move ? FO_MOVE : FO_COPY;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  op.fFlags = FOF_ALLOWUNDO;
  const int result = SHFileOperationW(&op);
  // A cancelled operation can still return 0, so callers that need to know must pass the flag.
  if (aborted) *aborted = op.fAnyOperationsAborted != FALSE;
  return result;
}

// Chooses the effect of dropping the sources on a folder: first the drops that make no sense, then
// the wish from the keys or the drives, then what the source allows. One unsuitable source refuses
// the whole drop.
DWORD ShellDropEffect(const std::vector<std::wstring>& sources, const std::wstring& folder, DWORD keyState,
                      DWORD allowed) {
  if (sources.empty() || folder.empty()) return DROPEFFECT_NONE;
  const std::wstring target = FolderKey(folder);
  bool sameRoot = true;
  for (const std::wstring& source : sources) {
    // A drive or share as a whole can't be dropped.
    if (source.empty() || IsRootPath(source)) return DROPEFFECT_NONE;
    const std::wstring key = FolderKey(source);
    // Onto itself, into its own subtree, or where it already is.
    if (target.compare(0, key.size(), key) == 0 || ParentKey(source) == target) return DROPEFFECT_NONE;
    // One source from another drive is enough to make the default a copy. Two relative paths have
    // equal but empty root keys, which the last test keeps from counting as the same drive.
    sameRoot = sameRoot && RootKey(source) == RootKey(folder) && !RootKey(folder).empty();
  }
  const bool ctrl = (keyState & MK_CONTROL) != 0, shift = (keyState & MK_SHIFT) != 0;
  DWORD wanted;
  if (ctrl && !shift) {
    wanted = DROPEFFECT_COPY;
  } else if (shift && !ctrl) {
    wanted = DROPEFFECT_MOVE;
  } else {
    // Neither key, or both together, leaves the choice to the drives: move within one, copy
    // between two.
    wanted = sameRoot ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  }
  // A wish that isn't allowed falls back to the other effect: a move from a source that allows
  // only copying becomes a copy.
  if (allowed & wanted) return wanted;
  if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
  if (allowed & DROPEFFECT_MOVE) return DROPEFFECT_MOVE;
  return DROPEFFECT_NONE;
}
