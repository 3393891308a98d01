// Wrappers of the shell's namespace and file-operation interfaces, for the shell tree:
// item id lists of paths and special folders, the items of a namespace folder, display
// names and system icons, an item's own shell objects (data object, context menu),
// copies and moves through SHFileOperation, and the shell's rule for what a drop of
// files onto a folder does. Item id lists come from the shell's allocator and are freed
// with ShellFreeIdList. COM must be initialised on the calling thread.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <objidl.h>
#include <shlobj.h>

#include <string>
#include <vector>

// ---- Item id lists ----

// The absolute id list of a special folder (CSIDL_DRIVES, ...); null when there is none.
ITEMIDLIST* ShellSpecialFolderIdList(int csidl);
// The absolute id list of a file-system path; null when the shell cannot parse it.
ITEMIDLIST* ShellPathIdList(const std::wstring& path);
ITEMIDLIST* ShellCloneIdList(const ITEMIDLIST* list);
void ShellFreeIdList(ITEMIDLIST* list);

// One item of a namespace folder.
struct TShellFolderItem {
  ITEMIDLIST* idList = nullptr;  // absolute; the receiver frees it
  std::wstring name;             // as the shell names it in its folder
  std::wstring path;             // the file-system path; empty for an item without one
  ULONG attributes = 0;          // SFGAO_FOLDER, SFGAO_FILESYSTEM, SFGAO_FILESYSANCESTOR, SFGAO_HIDDEN
};

// The items of a namespace folder in the shell's order: folders, other items (nonFolders)
// and hidden ones as asked. False when the folder cannot be opened or listed.
bool ShellListFolder(const ITEMIDLIST* folder, bool nonFolders, bool hidden, std::vector<TShellFolderItem>& items);
// The attributes (SFGAO_ bits, of those asked) of an item given by its absolute list.
ULONG ShellAttributes(const ITEMIDLIST* item, ULONG asked);

// ---- Names and icons ----

// The shell's display name of an item, or of a file-system path.
std::wstring ShellDisplayName(const ITEMIDLIST* item);
std::wstring ShellPathDisplayName(const std::wstring& path);
// The system image list of small icons (shared: never destroyed by its users).
HIMAGELIST ShellSmallImages();
// The index of an item's small icon in that list (its open form for an open folder);
// -1 when the shell gives none.
int ShellIconIndex(const ITEMIDLIST* item, bool open);
// The same for a path with its file attributes. A plain file's icon follows from its
// type alone, so the file itself is not read, except for the kinds that carry icons of
// their own (programs, icons, shortcuts).
int ShellPathIconIndex(const std::wstring& path, DWORD attributes, bool open);

// ---- Shell objects of one item ----

// An object of the item's folder for that item (IID_IDataObject, IID_IContextMenu,
// IID_IDropTarget, ...), as the shell gives it to Explorer; null on failure.
void* ShellItemObject(HWND owner, const ITEMIDLIST* item, REFIID iid);
// The file-system paths a data object carries (CF_HDROP); empty when it has none.
std::vector<std::wstring> DataObjectPaths(IDataObject* data);
// Tells a data object what a drop did (the shell's "Performed DropEffect").
void SetPerformedDropEffect(IDataObject* data, DWORD effect);

// ---- File operations ----

// Copies or moves the paths into a folder through the shell's file operation, which
// shows its own progress and its own questions (a name that is already there, ...).
// 0 when it went through; otherwise its non-zero result. `aborted` (when given) tells
// whether the user stopped some of it.
int ShellCopyOrMove(HWND owner, const std::vector<std::wstring>& sources, const std::wstring& folder, bool move,
                    bool* aborted);

// What dropping the paths onto a folder does, as the shell decides it: with Ctrl a copy,
// with Shift a move, otherwise a move when every path lies on the folder's own drive and
// a copy when not; an effect that the source does not allow gives way to one it does.
// DROPEFFECT_NONE when a path is the folder itself, a folder above it, a drive, or
// already lies directly in that folder.
DWORD ShellDropEffect(const std::vector<std::wstring>& sources, const std::wstring& folder, DWORD keyState,
                      DWORD allowed);
