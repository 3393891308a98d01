#include "ui/Jamshelltree.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "ui/Gdiscope.h"
#include "ui/Imagelist.h"
#include "ui/Jamshelllink.h"
#include "ui/Popupmenu.h"
#include "ui/Shellfun.h"

// What the tree knows of one node.
struct TShellNode {
  std::wstring path;             // file-system path; empty for a namespace item without one
  ITEMIDLIST* idList = nullptr;  // absolute; for items found through the shell namespace
  DWORD attributes = 0;          // file attributes of a file-system item
  bool folder = false;
  bool tickable = false;         // shows a check box
  bool listed = false;           // its children have been listed
  bool complete = true;          // the listing left nothing out
  bool probed = false;           // hasChildren is known (until the next listing)
  bool hasChildren = false;      // an unlisted folder would show children
  int icon = -2, openIcon = -2;  // system icon indexes; -2: not looked up yet
  TCheckBoxState state = cbUnchecked;

  TShellNode() = default;
  TShellNode(const TShellNode&) = delete;
  TShellNode& operator=(const TShellNode&) = delete;
  ~TShellNode() { ShellFreeIdList(idList); }
  // Listed through the shell namespace rather than the file system.
  bool Namespace() const { return path.empty(); }
};

namespace {

// Posted to a tree when folders it may show have changed.
const UINT kRefreshMessage = WM_APP + 0x3A1;

// Every shell tree of the program: a drop or a menu command in one lists the touched
// folders again in all of them.
std::vector<TJamShellTree*>& AllTrees() {
  static std::vector<TJamShellTree*> trees;
  return trees;
}

std::wstring Upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// A path as a key: upper case, without a trailing backslash except a drive's ("C:\").
std::wstring PathKey(const std::wstring& path) {
  std::wstring key = Upper(path);
  while (key.size() > 1 && key.back() == L'\\' && !(key.size() == 3 && key[1] == L':')) key.pop_back();
  return key;
}

// The key lies inside the folder of the other key.
bool Inside(const std::wstring& key, const std::wstring& folder) {
  if (key.size() <= folder.size() || key.compare(0, folder.size(), folder) != 0) return false;
  return folder.back() == L'\\' || key[folder.size()] == L'\\';
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  return folder + (!folder.empty() && folder.back() == L'\\' ? L"" : L"\\") + name;
}

// The folder a path lies in ("C:\" for an item of a drive's root); empty for a drive.
std::wstring ParentPath(const std::wstring& path) {
  std::wstring p = path;
  while (p.size() > 3 && p.back() == L'\\') p.pop_back();
  const size_t cut = p.find_last_of(L'\\');
  if (cut == std::wstring::npos || cut + 1 >= p.size()) return std::wstring();
  return cut == 2 && p[1] == L':' ? p.substr(0, 3) : p.substr(0, cut);
}

// The point of a message's LPARAM (screen or client coordinates, signed).
POINT PointOf(LPARAM lp) {
  return POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lp))), static_cast<short>(HIWORD(static_cast<DWORD>(lp)))};
}

// While it lives, a drive without a medium (a floppy, a CD drive) fails a listing
// instead of having the system ask the user to insert one.
class TCriticalErrorsQuiet {
 public:
  TCriticalErrorsQuiet() : old_(SetErrorMode(SEM_FAILCRITICALERRORS)) { SetErrorMode(old_ | SEM_FAILCRITICALERRORS); }
  ~TCriticalErrorsQuiet() { SetErrorMode(old_); }
  TCriticalErrorsQuiet(const TCriticalErrorsQuiet&) = delete;
  TCriticalErrorsQuiet& operator=(const TCriticalErrorsQuiet&) = delete;

 private:
  UINT old_;
};

bool IsDots(const wchar_t* name) { return name[0] == L'.' && (!name[1] || (name[1] == L'.' && !name[2])); }

// A child found by a listing, before it becomes a node.
struct TListedItem {
  std::wstring text;
  std::wstring order;  // the sort key: the name in upper case
  std::unique_ptr<TShellNode> info;
};

}  // namespace

// The reference count of a COM object of this unit that has one interface; it is
// created with one reference and deleted with its last.
template <class Interface>
class TShellComObject : public Interface {
 public:
  explicit TShellComObject(REFIID iid) : iid_(iid) {}
  virtual ~TShellComObject() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == iid_) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
  }

 private:
  const IID& iid_;
  LONG refs_ = 1;
};

namespace {

class TShellDropSource final : public TShellComObject<IDropSource> {
 public:
  explicit TShellDropSource(DWORD button) : TShellComObject(IID_IDropSource), button_(button) {}
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & button_) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  DWORD button_;
};

}  // namespace

// The tree's OLE drop target: finds the folder under the mouse, shows what a drop does
// there, opens a folder the mouse rests on and scrolls at the edges, and has the tree
// carry the drop out.
class TShellDropTarget final : public TShellComObject<IDropTarget> {
 public:
  explicit TShellDropTarget(TJamShellTree* tree) : TShellComObject(IID_IDropTarget), tree_(tree) {}
  void Detach() { tree_ = nullptr; }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    paths_ = DataObjectPaths(data);
    hover_ = nullptr;
    return DragOver(keys, pt, effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
    if (!tree_) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    TTreeNode* node = nullptr;
    *effect = tree_->DropEffectAt(paths_, POINT{pt.x, pt.y}, keys, *effect, &node);
    Linger(node, pt);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    if (tree_) tree_->DropEffectAt({}, POINT{-1, -1}, 0, 0, nullptr);
    paths_.clear();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    const std::vector<std::wstring> paths = paths_.empty() ? DataObjectPaths(data) : paths_;
    paths_.clear();
    *effect = tree_ ? tree_->Drop(data, paths, POINT{pt.x, pt.y}, keys, *effect) : DROPEFFECT_NONE;
    return S_OK;
  }

 private:
  // A folder the mouse rests on opens; near the top or bottom edge the view scrolls.
  void Linger(TTreeNode* node, POINTL pt) {
    const DWORD now = GetTickCount();
    HTREEITEM item = node ? node->ItemId() : nullptr;
    if (item != hover_) {
      hover_ = item;
      hoverSince_ = now;
    } else if (node && !node->Expanded() && now - hoverSince_ > 700) {
      node->Expand();
      hoverSince_ = now;
    }
    POINT p = {pt.x, pt.y};
    HWND window = tree_->Handle();
    ScreenToClient(window, &p);
    RECT client;
    GetClientRect(window, &client);
    const int edge = 12;
    if ((p.y < edge || p.y > client.bottom - edge) && now - lastScroll_ > 100) {
      lastScroll_ = now;
      SendMessageW(window, WM_VSCROLL, p.y < edge ? SB_LINEUP : SB_LINEDOWN, 0);
    }
  }

  TJamShellTree* tree_;
  std::vector<std::wstring> paths_;
  HTREEITEM hover_ = nullptr;
  DWORD hoverSince_ = 0;
  DWORD lastScroll_ = 0;
};

// ---- TJamShellTree ----

TJamShellTree::TJamShellTree(TComponent* owner) : TTreeView(owner) {
  width_ = 256;
  height_ = 300;
  const HRESULT ole = OleInitialize(nullptr);
  oleReady_ = SUCCEEDED(ole);
  ownLink_ = new TJamShellLink(this);
  ownLink_->AddChangeLink(TNotifyEvent(this, &TJamShellTree::SelectionChanged));
  systemImages_ = new TImageList(this);
  systemImages_->SetHandle(ShellSmallImages(), true);
  SetImages(systemImages_);
  MakeStateImages();
  AllTrees().push_back(this);
}

TJamShellTree::~TJamShellTree() {
  AllTrees().erase(std::remove(AllTrees().begin(), AllTrees().end(), this), AllTrees().end());
  RevokeDropTarget();
  if (dropTarget_) {
    dropTarget_->Detach();
    dropTarget_->Release();
  }
  ClearAll();
  if (link_) link_->RemoveChangeLink(TNotifyEvent(this, &TJamShellTree::SelectionChanged));
  ownLink_->RemoveChangeLink(TNotifyEvent(this, &TJamShellTree::SelectionChanged));
  SetImages(nullptr);
  SetStateImages(nullptr);
  if (oleReady_) OleUninitialize();
}

// The state pictures: 0 and 1 empty (1 keeps a box's place), then the boxes unticked,
// ticked and partly ticked, which DrawCheckBox draws.
void TJamShellTree::MakeStateImages() {
  stateImages_ = new TImageList(this, 16, 16);
  TScreenDC screen;
  TMemoryDC dc(screen);
  TMemoryDC maskDc(screen);
  // DFCS_BUTTONCHECK is 0: -1 marks the empty pictures.
  const int looks[] = {-1, -1, DFCS_BUTTONCHECK, DFCS_BUTTONCHECK | DFCS_CHECKED, DFCS_BUTTON3STATE | DFCS_CHECKED};
  for (int look : looks) {
    TGdiHandle<HBITMAP> image(CreateCompatibleBitmap(screen, 16, 16));
    TGdiHandle<HBITMAP> mask(CreateBitmap(16, 16, 1, 1, nullptr));
    RECT all = {0, 0, 16, 16};
    RECT box = {1, 1, 14, 14};
    {
      TGdiSelection selected(dc, image);
      FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
      if (look >= 0) DrawFrameControl(dc, &box, DFC_BUTTON, static_cast<UINT>(look));
      TGdiSelection selectedMask(maskDc, mask);
      // White: transparent; the box itself is opaque.
      FillRect(maskDc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      if (look >= 0) FillRect(maskDc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    stateImages_->AddBitmap(image, mask);
  }
}

TShellNode* TJamShellTree::Info(const TTreeNode* node) const {
  return node ? static_cast<TShellNode*>(node->Data()) : nullptr;
}

std::wstring TJamShellTree::PathOf(const TTreeNode* node) const {
  const TShellNode* info = Info(node);
  return info ? info->path : std::wstring();
}

bool TJamShellTree::IsFolder(const TTreeNode* node) const {
  const TShellNode* info = Info(node);
  return info && info->folder;
}

TJamShellLink* TJamShellTree::Selection() const { return link_ ? link_ : ownLink_; }

TCheckBoxState TJamShellTree::CheckState(const TTreeNode* node) const {
  const TShellNode* info = Info(node);
  return info ? info->state : cbUnchecked;
}

void TJamShellTree::Delete(TTreeNode* node) {
  delete Info(node);
  node->SetData(nullptr);
  TTreeView::Delete(node);
}

void TJamShellTree::ClearAll() {
  if (!HandleAllocated()) return;
  Clear();
}

// ---- Rooting and listing ----

void TJamShellTree::SetRoot(TShellRootFolder folder) {
  ClearAll();
  rootFolder_ = folder;
  rootPath_.clear();
  if (folder == SF_NONE || folder == SF_PATH) {
    rootFolder_ = SF_NONE;
    return;
  }
  auto info = std::make_unique<TShellNode>();
  info->idList = ShellSpecialFolderIdList(folder);
  if (!info->idList) return;
  const ULONG attributes = ShellAttributes(info->idList, SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR);
  // With file-system items only, a root that holds none (the Control Panel) shows nothing.
  if (fileSystemOnly_ && !(attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR))) return;
  info->folder = true;
  info->attributes = FILE_ATTRIBUTE_DIRECTORY;
  info->tickable = (attributes & SFGAO_FILESYSANCESTOR) != 0;
  const std::wstring name = ShellDisplayName(info->idList);
  TTreeNode* root = AddItemNode(nullptr, nullptr, info.release(), name);
  if (root) root->Expand();
}

bool TJamShellTree::SetRootPath(const std::wstring& path) {
  ClearAll();
  rootFolder_ = SF_PATH;
  rootPath_ = path;
  while (rootPath_.size() > 3 && rootPath_.back() == L'\\') rootPath_.pop_back();
  const DWORD attributes = GetFileAttributesW(rootPath_.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  auto info = std::make_unique<TShellNode>();
  info->path = rootPath_;
  info->attributes = attributes;
  info->folder = true;
  info->tickable = true;
  std::wstring name = ShellPathDisplayName(rootPath_);
  if (name.empty()) name = rootPath_.substr(rootPath_.find_last_of(L'\\') + 1);
  TTreeNode* root = AddItemNode(nullptr, nullptr, info.release(), name);
  if (root) root->Expand();
  return root != nullptr;
}

TTreeNode* TJamShellTree::AddItemNode(TTreeNode* parent, TTreeNode* after, TShellNode* info, const std::wstring& text) {
  // A file-system item inside a wholly ticked or unticked folder shares its state.
  const TShellNode* above = Info(parent);
  if (info->Namespace()) {
    info->state = cbUnchecked;
  } else if (above && !above->Namespace() && above->state != cbGrayed) {
    info->state = above->state;
  } else {
    info->state = Selection()->StateOf(info->path, info->folder);
  }
  // The box drawn is the node's state (CustomDraw); the state picture only keeps its place.
  TTreeNode* node = AddNode(parent, after, text, info, I_IMAGECALLBACK, I_IMAGECALLBACK, info->tickable ? 1 : 0,
                            info->folder ? I_CHILDRENCALLBACK : 0);
  if (!node) delete info;
  return node;
}

bool TJamShellTree::Accepts(const std::wstring& path) { return !filter_.Assigned() || filter_(path); }

bool TJamShellTree::ListChildren(TTreeNode* node, std::vector<std::pair<std::wstring, TShellNode*>>& children) {
  TShellNode* parent = Info(node);
  children.clear();
  if (!parent || !parent->folder) return false;
  std::vector<TListedItem> found;
  bool complete = true;
  if (!parent->Namespace()) {
    TCriticalErrorsQuiet quiet;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(JoinPath(parent->path, L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      parent->complete = true;
      return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_NO_MORE_FILES;
    }
    do {
      if (IsDots(data.cFileName)) continue;
      const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      std::wstring path = JoinPath(parent->path, data.cFileName);
      if (((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !showHidden_) || (!folder && !showFiles_) ||
          !Accepts(path)) {
        complete = false;
        continue;
      }
      TListedItem item;
      item.text = data.cFileName;
      item.order = Upper(item.text);
      item.info = std::make_unique<TShellNode>();
      item.info->path = std::move(path);
      item.info->attributes = data.dwFileAttributes;
      item.info->folder = folder;
      item.info->tickable = true;
      found.push_back(std::move(item));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // Folders first, then files, each in name order.
    std::sort(found.begin(), found.end(), [](const TListedItem& a, const TListedItem& b) {
      if (a.info->folder != b.info->folder) return a.info->folder;
      return a.order < b.order;
    });
  } else {
    // A folder of the namespace (My Computer) lists through the shell.
    std::vector<TShellFolderItem> items;
    if (!ShellListFolder(parent->idList, showFiles_, showHidden_, items)) return false;
    for (TShellFolderItem& it : items) {
      const bool fileSystem = (it.attributes & SFGAO_FILESYSTEM) != 0;
      const bool folder = (it.attributes & SFGAO_FOLDER) != 0;
      if ((fileSystemOnly_ && !(it.attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR))) ||
          ((it.attributes & SFGAO_HIDDEN) && !showHidden_) || (!folder && !showFiles_) ||
          !Accepts(fileSystem ? it.path : std::wstring())) {
        ShellFreeIdList(it.idList);
        complete = false;
        continue;
      }
      TListedItem item;
      item.text = it.name;
      item.info = std::make_unique<TShellNode>();
      item.info->idList = it.idList;
      item.info->path = fileSystem ? it.path : std::wstring();
      item.info->folder = folder;
      item.info->attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
      item.info->tickable = fileSystem || (it.attributes & SFGAO_FILESYSANCESTOR);
      found.push_back(std::move(item));
    }
  }
  parent->complete = complete;
  for (TListedItem& item : found) children.emplace_back(std::move(item.text), item.info.release());
  return true;
}

// Whether an unlisted folder would show children, for its expand button.
bool TJamShellTree::ProbeChildren(TShellNode* info) {
  if (!info->folder) return false;
  // A drive gets its button unread: showing My Computer must not spin up a floppy or
  // a CD drive, or wait for a network drive.
  if (info->Namespace() || ParentPath(info->path).empty()) return true;
  TCriticalErrorsQuiet quiet;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(JoinPath(info->path, L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    if (IsDots(data.cFileName)) continue;
    const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !showHidden_) || (!folder && !showFiles_)) continue;
    any = Accepts(JoinPath(info->path, data.cFileName));
  } while (!any && FindNextFileW(find, &data));
  FindClose(find);
  return any;
}

void TJamShellTree::FillNode(TTreeNode* node) {
  TShellNode* info = Info(node);
  if (!info || info->listed) return;
  std::vector<std::pair<std::wstring, TShellNode*>> children;
  info->listed = true;
  if (!ListChildren(node, children)) return;
  BeginUpdate();
  TTreeNode* after = nullptr;
  for (auto& child : children) {
    TTreeNode* added = AddItemNode(node, after, child.second, child.first);
    if (added) after = added;
  }
  if (!node->GetFirstChild()) node->SetHasChildren(false);
  EndUpdate();
  // A namespace item's state is that of its children.
  if (info->Namespace()) ApplyStates();
}

bool TJamShellTree::CanExpand(TTreeNode* node) {
  TShellNode* info = Info(node);
  if (info && info->folder && !info->listed) FillNode(node);
  if (!node->GetFirstChild()) return false;
  return TTreeView::CanExpand(node);
}

void TJamShellTree::MergeChildren(TTreeNode* node) {
  TShellNode* info = Info(node);
  if (!info) return;
  if (!info->listed) {
    // Not listed yet: only its expand button may have to change, asked again when drawn.
    info->probed = false;
    return;
  }
  std::vector<std::pair<std::wstring, TShellNode*>> children;
  if (!ListChildren(node, children)) return;
  // The nodes there are, by name and kind.
  std::map<std::wstring, TTreeNode*> existing;
  for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
    existing[(IsFolder(child) ? L"D" : L"F") + Upper(child->Text())] = child;
  }
  TTreeNode* after = nullptr;
  std::vector<TTreeNode*> kept;
  for (auto& child : children) {
    const auto at = existing.find((child.second->folder ? L"D" : L"F") + Upper(child.first));
    if (at != existing.end()) {
      delete child.second;
      after = at->second;
      kept.push_back(after);
      existing.erase(at);
      continue;
    }
    TTreeNode* added = AddItemNode(node, after, child.second, child.first);
    if (added) after = added;
  }
  for (auto& gone : existing) gone.second->Delete();
  for (TTreeNode* child : kept) {
    if (IsFolder(child)) MergeChildren(child);
  }
  if (!node->GetFirstChild()) node->SetHasChildren(false);
}

void TJamShellTree::RefreshNode(TTreeNode* node) {
  if (!node) return;
  BeginUpdate();
  MergeChildren(node);
  EndUpdate();
  ApplyStates();
}

void TJamShellTree::Refresh() {
  if (!HandleAllocated()) return;
  BeginUpdate();
  for (TTreeNode* top = GetFirstNode(); top; top = top->GetNextSibling()) MergeChildren(top);
  EndUpdate();
  ApplyStates();
}

TTreeNode* TJamShellTree::FindNode(const std::wstring& path, bool open) {
  if (!HandleAllocated() || path.empty()) return nullptr;
  const std::wstring key = PathKey(path);
  // Depth first through namespace items; along the path through file-system folders.
  std::vector<TTreeNode*> pending;
  for (TTreeNode* top = GetFirstNode(); top; top = top->GetNextSibling()) pending.push_back(top);
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    TTreeNode* node = pending.back();
    pending.pop_back();
    TShellNode* info = Info(node);
    if (!info) continue;
    if (!info->Namespace()) {
      const std::wstring own = PathKey(info->path);
      if (own == key) return node;
      if (!info->folder || !Inside(key, own)) continue;
    } else if (!info->folder) {
      continue;
    }
    if (!info->listed && !open) continue;
    if (open) FillNode(node);
    std::vector<TTreeNode*> children;
    for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) children.push_back(child);
    if (open && !children.empty() && !info->Namespace()) node->Expand();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return nullptr;
}

void TJamShellTree::OptionsChanged() {
  if (rootFolder_ != SF_NONE) Refresh();
}

void TJamShellTree::SetShowFiles(bool show) {
  if (showFiles_ == show) return;
  showFiles_ = show;
  OptionsChanged();
}

void TJamShellTree::SetShowHidden(bool show) {
  if (showHidden_ == show) return;
  showHidden_ = show;
  OptionsChanged();
}

void TJamShellTree::SetFileSystemOnly(bool only) {
  if (fileSystemOnly_ == only) return;
  fileSystemOnly_ = only;
  OptionsChanged();
}

void TJamShellTree::SetItemFilter(TShellItemFilter filter) {
  if (filter_ == filter) return;
  filter_ = filter;
  OptionsChanged();
}

// ---- Check boxes ----

void TJamShellTree::SetCheckBoxes(bool checkBoxes) {
  if (checkBoxes_ == checkBoxes) return;
  checkBoxes_ = checkBoxes;
  // Without a state image list the view keeps no room for the boxes.
  SetStateImages(checkBoxes_ ? stateImages_ : nullptr);
  Invalidate();
}

void TJamShellTree::SetShellLink(TJamShellLink* link) {
  if (link_ == link) return;
  if (link_) link_->RemoveChangeLink(TNotifyEvent(this, &TJamShellTree::SelectionChanged));
  link_ = link;
  if (link_) {
    link_->AddChangeLink(TNotifyEvent(this, &TJamShellTree::SelectionChanged));
    FreeNotification(link_);
  }
  ApplyStates();
}

void TJamShellTree::SetPopupMenu(TPopupMenu* menu) {
  popupMenu_ = menu;
  if (menu) FreeNotification(menu);
}

void TJamShellTree::Notification(TComponent* component, TOperation operation) {
  TTreeView::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == popupMenu_) popupMenu_ = nullptr;
  if (component == link_) {
    link_ = nullptr;
    ApplyStates();
  }
}

void TJamShellTree::SelectionChanged(TObject*) { ApplyStates(); }

// The state of a node from its parent's (a file-system item inside a wholly ticked or
// unticked folder shares it) or from the selection; a namespace item's from its children.
TCheckBoxState TJamShellTree::ComputeState(TTreeNode* node, TCheckBoxState parentState) {
  TShellNode* info = Info(node);
  TShellNode* parent = Info(node->Parent());
  if (!info->Namespace()) {
    info->state = parent && !parent->Namespace() && parentState != cbGrayed
                      ? parentState
                      : Selection()->StateOf(info->path, info->folder);
    return info->state;
  }
  bool any = false, all = true;
  for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
    TShellNode* c = Info(child);
    if (!c || !c->tickable) continue;
    any = any || c->state != cbUnchecked;
    all = all && c->state == cbChecked;
  }
  info->state = !node->GetFirstChild() || !any ? cbUnchecked : all ? cbChecked : cbGrayed;
  return info->state;
}

void TJamShellTree::ApplyStatesBelow(TTreeNode* node, TCheckBoxState parentState) {
  TShellNode* info = Info(node);
  if (!info) return;
  if (!info->Namespace()) ComputeState(node, parentState);
  for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
    ApplyStatesBelow(child, info->state);
  }
  if (info->Namespace()) ComputeState(node, parentState);
}

void TJamShellTree::ApplyStates() {
  if (!HandleAllocated() || applying_) return;
  applying_ = true;
  for (TTreeNode* top = GetFirstNode(); top; top = top->GetNextSibling()) ApplyStatesBelow(top, cbUnchecked);
  applying_ = false;
  if (checkBoxes_) Invalidate();
}

void TJamShellTree::SetChecked(TTreeNode* node, bool checked) {
  TShellNode* info = Info(node);
  if (!info || !info->tickable || (info->state == cbChecked) == checked) return;
  if (checked) {
    Tick(node);
  } else {
    Untick(node);
  }
}

void TJamShellTree::ToggleCheck(TTreeNode* node) {
  TShellNode* info = Info(node);
  if (!checkBoxes_ || !info || !info->tickable) return;
  SetChecked(node, info->state != cbChecked);
  OnCheckClick(this, node);
}

void TJamShellTree::Tick(TTreeNode* node) {
  TShellNode* info = Info(node);
  TJamShellLink* selection = Selection();
  selection->BeginUpdate();
  if (info->Namespace()) {
    for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (Info(child)->tickable && Info(child)->state != cbChecked) Tick(child);
    }
  } else {
    selection->Tick(info->path, info->folder);
    // A folder whose every child is now ticked, and which holds nothing the tree leaves
    // out, becomes ticked itself.
    for (TTreeNode* parent = node->Parent(); parent; parent = parent->Parent()) {
      TShellNode* p = Info(parent);
      if (!p || p->Namespace() || !p->listed || !p->complete || !parent->GetFirstChild()) break;
      bool all = true;
      for (TTreeNode* child = parent->GetFirstChild(); child && all; child = child->GetNextSibling()) {
        all = selection->StateOf(Info(child)->path, Info(child)->folder) == cbChecked;
      }
      if (!all) break;
      selection->Tick(p->path, true);
    }
  }
  selection->EndUpdate();
}

void TJamShellTree::Untick(TTreeNode* node) {
  TShellNode* info = Info(node);
  TJamShellLink* selection = Selection();
  selection->BeginUpdate();
  if (info->Namespace()) {
    for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (Info(child)->tickable && Info(child)->state != cbUnchecked) Untick(child);
    }
  } else {
    // The topmost folder above whose own entry ticks this node.
    std::vector<TTreeNode*> chain = {node};
    TTreeNode* top = nullptr;
    for (TTreeNode* parent = node->Parent(); parent && !Info(parent)->Namespace(); parent = parent->Parent()) {
      chain.push_back(parent);
      if (selection->StateOf(Info(parent)->path, true) == cbChecked) {
        const std::wstring key = SelectionKey(Info(parent)->path, true);
        for (const std::wstring& entry : selection->SelectionList()) {
          if (SelectionKey(entry) == key) top = parent;
        }
      }
    }
    if (!top) {
      selection->Untick(info->path, info->folder);
    } else {
      // Its entry gives way to entries for everything it shows except the way down here.
      std::vector<std::wstring> entries;
      for (size_t level = std::find(chain.begin(), chain.end(), top) - chain.begin(); level > 0; --level) {
        for (TTreeNode* child = chain[level]->GetFirstChild(); child; child = child->GetNextSibling()) {
          const TShellNode* c = Info(child);
          if (child != chain[level - 1] && c->tickable) entries.push_back(SelectionEntry(c->path, c->folder));
        }
      }
      const int at = selection->Untick(Info(top)->path, true);
      selection->InsertEntries(at, entries);
    }
  }
  selection->EndUpdate();
}

// ---- Messages ----

// The view keeps an empty state picture in each box's place, and the box of the node's
// state is drawn there after the view drew the node: a change of ticks then needs no
// message per node, which would have the view measure itself again for each.
void TJamShellTree::DrawCheckBox(HDC dc, HTREEITEM item, const RECT& row) {
  const TShellNode* info = Info(NodeOf(item));
  if (!info || !info->tickable) return;
  RECT text = {};
  static_assert(sizeof(HTREEITEM) <= sizeof(RECT), "item fits");
  memcpy(&text, &item, sizeof item);
  if (!SendMessageW(Handle(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text))) return;
  // The state picture stands left of the item's picture, which stands left of its text.
  int imageWidth = 0, imageHeight = 0;
  ImageList_GetIconSize(systemImages_->Handle(), &imageWidth, &imageHeight);
  const int x = text.left - imageWidth - stateImages_->Width();
  const int y = (row.top + row.bottom) / 2 - stateImages_->Height() / 2;
  ImageList_Draw(stateImages_->Handle(), info->state + 2, dc, x, y, ILD_NORMAL);
}

void TJamShellTree::HandleCreated() {
  TTreeView::HandleCreated();
  RegisterDropTarget();
}

bool TJamShellTree::Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg != WM_NOTIFY) return TTreeView::Reflected(msg, wp, lp, result);
  const auto* header = reinterpret_cast<const NMHDR*>(lp);
  switch (header->code) {
    case TVN_GETDISPINFOW: {
      // Pictures and expand buttons are looked up when the view first draws a node and
      // kept here; the view asks each time, so that a listing again can change them.
      auto* display = reinterpret_cast<NMTVDISPINFOW*>(lp);
      TShellNode* info = Info(NodeOf(display->item.hItem));
      result = 0;
      if (!info) return true;
      if (display->item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
        if (info->icon == -2) {
          info->icon = info->idList ? ShellIconIndex(info->idList, false)
                                    : ShellPathIconIndex(info->path, info->attributes, false);
          info->openIcon = !info->folder ? info->icon
                           : info->idList ? ShellIconIndex(info->idList, true)
                                          : ShellPathIconIndex(info->path, info->attributes, true);
        }
        display->item.iImage = info->icon < 0 ? 0 : info->icon;
        display->item.iSelectedImage = info->openIcon < 0 ? display->item.iImage : info->openIcon;
      }
      if (display->item.mask & TVIF_CHILDREN) {
        if (info->listed) {
          info->hasChildren = NodeOf(display->item.hItem)->GetFirstChild() != nullptr;
        } else if (!info->probed) {
          info->hasChildren = ProbeChildren(info);
          info->probed = true;
        }
        display->item.cChildren = info->hasChildren ? 1 : 0;
      }
      return true;
    }
    case NM_CUSTOMDRAW: {
      if (!checkBoxes_) return TTreeView::Reflected(msg, wp, lp, result);
      auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(lp);
      switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
          result = CDRF_NOTIFYITEMDRAW;
          return true;
        case CDDS_ITEMPREPAINT:
          result = CDRF_NOTIFYPOSTPAINT;
          return true;
        case CDDS_ITEMPOSTPAINT:
          DrawCheckBox(draw->nmcd.hdc, reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec), draw->nmcd.rc);
          result = CDRF_DODEFAULT;
          return true;
        default:
          result = CDRF_DODEFAULT;
          return true;
      }
    }
    case NM_CLICK:
    case NM_DBLCLK: {
      POINT p = PointOf(GetMessagePos());
      ScreenToClient(Handle(), &p);
      if (checkBoxes_ && (HitTestAt(p.x, p.y) & TVHT_ONITEMSTATEICON)) {
        ToggleCheck(GetNodeAt(p.x, p.y));
        // A double click on a box does not also open the item.
        if (header->code == NM_DBLCLK) {
          result = 1;
          return true;
        }
      }
      return TTreeView::Reflected(msg, wp, lp, result);
    }
    case NM_RCLICK:
      // The menu is shown here rather than on the WM_CONTEXTMENU that the view may send
      // after it (Wine's does not); answering 1 keeps the view from sending it.
      ShowContextMenu(PointOf(GetMessagePos()), false);
      result = 1;
      return true;
    case TVN_BEGINDRAGW:
    case TVN_BEGINRDRAGW:
      result = 0;
      if (oleDragDrop_) {
        BeginDrag(NodeOf(reinterpret_cast<const NMTREEVIEWW*>(lp)->itemNew.hItem));
      }
      return true;
    default:
      return TTreeView::Reflected(msg, wp, lp, result);
  }
}

LRESULT TJamShellTree::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_KEYDOWN:
      if (wp == VK_SPACE && checkBoxes_) {
        WORD key = VK_SPACE;
        OnKeyDown(this, key, KeyboardShiftState());
        if (key == VK_SPACE && Selected()) ToggleCheck(Selected());
        return 0;
      }
      break;
    case WM_CHAR:
      // Space ticks; the view would search for a name starting with it.
      if (wp == L' ' && checkBoxes_) return 0;
      break;
    case WM_CONTEXTMENU:
      // From the keyboard (Shift+F10, the menu key); a right click comes as NM_RCLICK.
      ShowContextMenu(PointOf(lp), lp == -1);
      return 0;
    case WM_INITMENUPOPUP:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      // The shell's own menu draws its submenus (Send To, ...) itself.
      if (menu2_) {
        menu2_->HandleMenuMsg(msg, wp, lp);
        return msg == WM_INITMENUPOPUP ? 0 : TRUE;
      }
      break;
    case kRefreshMessage:
      RunQueuedRefresh();
      return 0;
    default:
      break;
  }
  return TTreeView::WndProc(msg, wp, lp);
}

// ---- Drag and drop ----

void TJamShellTree::SetOleDragDrop(bool on) {
  if (oleDragDrop_ == on) return;
  oleDragDrop_ = on;
  if (on) {
    RegisterDropTarget();
  } else {
    RevokeDropTarget();
  }
}

void TJamShellTree::RegisterDropTarget() {
  if (!oleDragDrop_ || dropRegistered_ || !oleReady_ || !HandleAllocated()) return;
  if (!dropTarget_) dropTarget_ = new TShellDropTarget(this);
  dropRegistered_ = SUCCEEDED(RegisterDragDrop(Handle(), dropTarget_));
}

void TJamShellTree::RevokeDropTarget() {
  if (!dropRegistered_) return;
  if (HandleAllocated()) RevokeDragDrop(Handle());
  dropRegistered_ = false;
}

void TJamShellTree::BeginDrag(TTreeNode* node) {
  TShellNode* info = Info(node);
  // Files and folders; not drives, namespace items or the tree's own root.
  if (!info || info->Namespace() || !node->Parent() || ParentPath(info->path).empty()) return;
  ITEMIDLIST* item = info->idList ? ShellCloneIdList(info->idList) : ShellPathIdList(info->path);
  auto* data = item ? static_cast<IDataObject*>(ShellItemObject(Handle(), item, IID_IDataObject)) : nullptr;
  ShellFreeIdList(item);
  if (!data) return;
  const DWORD button = (GetKeyState(VK_RBUTTON) & 0x8000) ? MK_RBUTTON : MK_LBUTTON;
  auto* source = new TShellDropSource(button);
  DWORD effect = DROPEFFECT_NONE;
  const std::wstring path = info->path;
  DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  source->Release();
  data->Release();
  // Whatever the target did (it may have moved the item), the item's folder is listed
  // again; the source never deletes anything itself.
  QueueRefresh(ParentPath(path));
}

DWORD TJamShellTree::DropEffectAt(const std::vector<std::wstring>& paths, POINT screen, DWORD keys, DWORD allowed,
                                  TTreeNode** target) {
  TTreeNode* node = nullptr;
  DWORD effect = DROPEFFECT_NONE;
  if (screen.x != -1 || screen.y != -1) {
    POINT p = screen;
    ScreenToClient(Handle(), &p);
    node = GetNodeAt(p.x, p.y);
    TShellNode* info = Info(node);
    if (info && info->folder && !info->Namespace()) effect = ShellDropEffect(paths, info->path, keys, allowed);
  }
  SendMessageW(Handle(), TVM_SELECTITEM, TVGN_DROPHILITE,
               reinterpret_cast<LPARAM>(effect != DROPEFFECT_NONE && node ? node->ItemId() : nullptr));
  if (target) *target = node;
  return effect;
}

DWORD TJamShellTree::Drop(IDataObject* data, const std::vector<std::wstring>& paths, POINT screen, DWORD keys,
                          DWORD allowed) {
  TTreeNode* node = nullptr;
  const DWORD effect = DropEffectAt(paths, screen, keys, allowed, &node);
  DropEffectAt({}, POINT{-1, -1}, 0, 0, nullptr);
  if (effect == DROPEFFECT_NONE) return DROPEFFECT_NONE;
  const std::wstring folder = PathOf(node);
  const bool move = effect == DROPEFFECT_MOVE;
  bool aborted = false;
  const int result = ShellCopyOrMove(GetAncestor(Handle(), GA_ROOT), paths, folder, move, &aborted);
  QueueRefresh(folder);
  if (move) {
    for (const std::wstring& source : paths) QueueRefresh(ParentPath(source));
  }
  const DWORD done = result == 0 && !aborted ? effect : DROPEFFECT_NONE;
  SetPerformedDropEffect(data, done);
  // A move is done here, as the shell's optimised move: the source must not delete.
  return move ? DROPEFFECT_NONE : done;
}

// ---- Context menu ----

void TJamShellTree::ShowContextMenu(POINT screen, bool fromKeyboard) {
  TTreeNode* node = nullptr;
  if (fromKeyboard) {
    node = Selected();
    if (node) {
      const RECT r = node->DisplayRect(true);
      screen = POINT{r.left, r.bottom};
      ClientToScreen(Handle(), &screen);
    }
  } else {
    POINT p = screen;
    ScreenToClient(Handle(), &p);
    node = GetNodeAt(p.x, p.y);
  }
  TShellNode* info = Info(node);
  if (shellMenu_ && info && (info->idList || !info->path.empty())) {
    ShowShellMenu(node, screen);
  } else if (popupMenu_) {
    popupMenu_->Popup(screen.x, screen.y);
  }
}

void TJamShellTree::ShowShellMenu(TTreeNode* node, POINT screen) {
  TShellNode* info = Info(node);
  ITEMIDLIST* item = info->idList ? ShellCloneIdList(info->idList) : ShellPathIdList(info->path);
  auto* menu = item ? static_cast<IContextMenu*>(ShellItemObject(Handle(), item, IID_IContextMenu)) : nullptr;
  ShellFreeIdList(item);
  if (!menu) return;
  HMENU popup = CreatePopupMenu();
  const UINT first = 1;
  if (popup && SUCCEEDED(menu->QueryContextMenu(popup, 0, first, 0x7FFF, CMF_NORMAL))) {
    if (FAILED(menu->QueryInterface(IID_IContextMenu2, reinterpret_cast<void**>(&menu2_)))) menu2_ = nullptr;
    SendMessageW(Handle(), TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(node->ItemId()));
    const UINT command =
        TrackPopupMenuEx(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, Handle(), nullptr);
    SendMessageW(Handle(), TVM_SELECTITEM, TVGN_DROPHILITE, 0);
    if (menu2_) menu2_->Release();
    menu2_ = nullptr;
    if (command >= first) {
      const std::wstring path = info->path, parent = ParentPath(info->path);
      const bool folder = info->folder;
      CMINVOKECOMMANDINFO invoke = {};
      invoke.cbSize = sizeof invoke;
      invoke.hwnd = GetAncestor(Handle(), GA_ROOT);
      invoke.lpVerb = MAKEINTRESOURCEA(command - first);
      invoke.nShow = SW_SHOWNORMAL;
      menu->InvokeCommand(&invoke);
      // The command may have changed the item or what is in it (delete, paste, ...).
      if (!parent.empty()) QueueRefresh(parent);
      if (folder && !path.empty()) QueueRefresh(path);
    }
  }
  if (popup) DestroyMenu(popup);
  menu->Release();
}

// ---- Listing again after changes ----

void TJamShellTree::QueueRefresh(const std::wstring& folder) {
  if (folder.empty()) return;
  for (TJamShellTree* tree : AllTrees()) {
    tree->queued_.push_back(folder);
    if (!tree->refreshPosted_ && tree->HandleAllocated()) {
      tree->refreshPosted_ = PostMessageW(tree->Handle(), kRefreshMessage, 0, 0) != FALSE;
    }
  }
  // Other programs (Explorer) hear of it too.
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, folder.c_str(), nullptr);
}

void TJamShellTree::RunQueuedRefresh() {
  refreshPosted_ = false;
  std::vector<std::wstring> folders;
  folders.swap(queued_);
  bool any = false;
  BeginUpdate();
  for (const std::wstring& folder : folders) {
    TTreeNode* node = FindNode(folder, false);
    if (!node) continue;
    MergeChildren(node);
    any = true;
  }
  EndUpdate();
  if (any) ApplyStates();
}
