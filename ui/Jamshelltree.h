// The shell tree: the PC's drives, folders and (when ShowFiles) files as a tree view
// with the system's icons and names, rooted at a special folder of the shell (My
// Computer, SF_DRIVES) or at a file-system folder, or at nothing. The root node is
// opened when the tree is rooted; every other folder lists its children only when it is
// opened, and its icon and expand button are looked up only when the view draws it, so
// that a folder of many thousand entries opens at once (a drive's button is shown
// without reading the drive). A drive without a medium fails quietly. Folders come before files, each
// in name order; the items of a special folder keep the shell's order.
//
// What the tree shows: with FileSystemOnly only file-system items and their ancestors
// (My Computer, not the Control Panel); hidden items only with ShowHidden; and only the
// items that the item filter accepts (it is asked with each item's path, an empty path
// for an item without one, before the item is added).
//
// Check boxes (CheckBoxes): each item with a path, and each item above file-system
// items, shows one of three states, which follow the selection of the tree's link
// (TJamShellLink; a tree without a link keeps a selection of its own). A click on the
// box or Space ticks an unticked or partly ticked item and unticks a ticked one. Ticking
// a folder ticks everything below it (one entry "<folder>\*"); a folder shows the third
// state while only some of what is below it is ticked, and becomes ticked itself when
// the last of its children is ticked, unless it holds items that the tree does not show
// (hidden, filtered out, or files while ShowFiles is off). Unticking an item inside a
// ticked folder replaces the folder's entry with entries for the rest of what it shows.
// An item without a path (My Computer) ticks and unticks its children and shows their
// combined state.
//
// With OleDragDrop a file or folder can be dragged out of the tree (OLE drag and drop,
// with the shell's own data object, so any shell window takes it), and files dropped
// onto a folder or drive of the tree are copied or moved there as the shell does it: a
// copy to another drive, a move on the same drive, Ctrl for a copy and Shift for a
// move; the copy or move is the shell's own file operation, with its progress and its
// questions. With ShellContextMenu a right click on an item shows the shell's menu for
// it; otherwise the tree's PopupMenu, if any. After a drop or a menu command every shell
// tree of the program lists again the folders it touched.
#pragma once

#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "ui/Treeview.h"
#include "ui/Types.h"

class TImageList;
class TJamShellLink;
class TPopupMenu;
struct TShellNode;
class TShellDropTarget;

// Roots of the tree: folders of the shell namespace by their CSIDL numbers (My
// Computer, the Control Panel), a file-system folder (SF_PATH), or nothing (SF_NONE).
enum TShellRootFolder { SF_NONE = -2, SF_PATH = -1, SF_DRIVES = CSIDL_DRIVES, SF_CONTROLS = CSIDL_CONTROLS };

// The item filter: true when the tree may show the item at this path.
using TShellItemFilter = Closure<bool(const std::wstring&)>;

class TJamShellTree : public TTreeView {
 public:
  explicit TJamShellTree(TComponent* owner);
  ~TJamShellTree() override;

  // Roots the tree at a folder of the namespace (SF_NONE empties it).
  void SetRoot(TShellRootFolder folder);
  // Roots the tree at a file-system folder; false (and nothing shown) when the path is
  // not a folder.
  bool SetRootPath(const std::wstring& path);
  TShellRootFolder RootFolder() const { return rootFolder_; }
  // The folder the tree is rooted at (SF_PATH); empty for the other roots.
  const std::wstring& RootPath() const { return rootPath_; }
  // Lists every open folder again, keeping what is open, ticked and selected.
  void Refresh();
  // Lists one node's children again (when it has listed them).
  void RefreshNode(TTreeNode* node);

  bool CheckBoxes() const { return checkBoxes_; }
  void SetCheckBoxes(bool checkBoxes);
  bool ShowFiles() const { return showFiles_; }
  void SetShowFiles(bool show);
  bool ShowHidden() const { return showHidden_; }
  void SetShowHidden(bool show);
  bool FileSystemOnly() const { return fileSystemOnly_; }
  void SetFileSystemOnly(bool only);
  const TShellItemFilter& ItemFilter() const { return filter_; }
  void SetItemFilter(TShellItemFilter filter);
  bool OleDragDrop() const { return oleDragDrop_; }
  void SetOleDragDrop(bool on);
  bool ShellContextMenu() const { return shellMenu_; }
  void SetShellContextMenu(bool on) { shellMenu_ = on; }
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu);
  // The selection the check boxes show; null: the tree's own.
  TJamShellLink* ShellLink() const { return link_; }
  void SetShellLink(TJamShellLink* link);
  // The link in use: the one set, or the tree's own.
  TJamShellLink* Selection() const;

  // A node's file-system path (empty for an item without one) and kind.
  std::wstring PathOf(const TTreeNode* node) const;
  bool IsFolder(const TTreeNode* node) const;
  // The node of a path, opening the folders on the way when asked; null when the tree
  // does not show it.
  TTreeNode* FindNode(const std::wstring& path, bool open);
  TCheckBoxState CheckState(const TTreeNode* node) const;
  // Ticks or unticks a node as the user's click does.
  void SetChecked(TTreeNode* node, bool checked);

  // A tick changed by the user (click or Space).
  TTVChangedEvent OnCheckClick;

 protected:
  bool CanExpand(TTreeNode* node) override;
  void Delete(TTreeNode* node) override;
  bool Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void HandleCreated() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TShellDropTarget;
  TShellNode* Info(const TTreeNode* node) const;
  TTreeNode* AddItemNode(TTreeNode* parent, TTreeNode* after, TShellNode* info, const std::wstring& text);
  void ClearAll();
  bool ListChildren(TTreeNode* node, std::vector<std::pair<std::wstring, TShellNode*>>& children);
  bool Accepts(const std::wstring& path);
  bool ProbeChildren(TShellNode* info);
  void FillNode(TTreeNode* node);
  void MergeChildren(TTreeNode* node);
  void ApplyStates();
  void ApplyStatesBelow(TTreeNode* node, TCheckBoxState parentState);
  TCheckBoxState ComputeState(TTreeNode* node, TCheckBoxState parentState);
  void ToggleCheck(TTreeNode* node);
  void Tick(TTreeNode* node);
  void Untick(TTreeNode* node);
  void SelectionChanged(TObject*);
  void MakeStateImages();
  void DrawCheckBox(HDC dc, HTREEITEM item, const RECT& row);
  void OptionsChanged();
  // Drag and drop and the context menu.
  void BeginDrag(TTreeNode* node);
  DWORD DropEffectAt(const std::vector<std::wstring>& paths, POINT screen, DWORD keys, DWORD allowed,
                     TTreeNode** target);
  DWORD Drop(IDataObject* data, const std::vector<std::wstring>& paths, POINT screen, DWORD keys, DWORD allowed);
  void ShowContextMenu(POINT screen, bool fromKeyboard);
  void ShowShellMenu(TTreeNode* node, POINT screen);
  void RegisterDropTarget();
  void RevokeDropTarget();
  void QueueRefresh(const std::wstring& folder);
  void RunQueuedRefresh();

  TShellRootFolder rootFolder_ = SF_NONE;
  std::wstring rootPath_;
  bool checkBoxes_ = false;
  bool showFiles_ = false;
  bool showHidden_ = false;
  bool fileSystemOnly_ = true;
  bool oleDragDrop_ = false;
  bool shellMenu_ = false;
  TShellItemFilter filter_;
  TJamShellLink* link_ = nullptr;
  TJamShellLink* ownLink_ = nullptr;
  TPopupMenu* popupMenu_ = nullptr;
  TImageList* systemImages_ = nullptr;
  TImageList* stateImages_ = nullptr;
  TShellDropTarget* dropTarget_ = nullptr;
  bool dropRegistered_ = false;
  bool oleReady_ = false;
  bool applying_ = false;
  IContextMenu2* menu2_ = nullptr;  // the shell's menu while it is shown
  std::vector<std::wstring> queued_;
  bool refreshPosted_ = false;
};
