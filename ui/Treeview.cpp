/*
 * Drives a system tree-view window and keeps a TTreeNode for its items in nodes_, keyed by
 * HTREEITEM. The tree's shape, selection and expansion live in the control: navigation asks it for
 * an item, and NodeOf turns that handle into a node. Texts, picture indexes and the caller's data
 * are held in the node, whose setters update field and control together. InsertItem, DeleteNode
 * and Clear keep the map and the control in step. User actions arrive through Reflected and calls
 * in code through ExpandNode; manualNotify_ keeps their handlers from running twice.
 */
#include "ui/Treeview.h"

#include <algorithm>
#include <cstring>

#include "ui/Imagelist.h"

// ---- TTreeNode ----

void TTreeNode::SetItem(UINT mask, const TVITEMW& values) {
  // Works on a copy, so callers fill in just the values they change; the mask makes the control
  // leave the other fields alone.
  TVITEMW item = values;
  item.mask = mask | TVIF_HANDLE;
  item.hItem = item_;
  SendMessageW(tree_->Window(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void TTreeNode::SetText(const std::wstring& text) {
  text_ = text;
  TVITEMW item = {};
  // The cast is for the structure's type only: the control reads the text when setting an item and
  // does not write to it.
  item.pszText = const_cast<wchar_t*>(text_.c_str());
  SetItem(TVIF_TEXT, item);
}

void TTreeNode::SetImageIndex(int index) {
  imageIndex_ = index;
  TVITEMW item = {};
  item.iImage = index;
  SetItem(TVIF_IMAGE, item);
}

void TTreeNode::SetSelectedIndex(int index) {
  selectedIndex_ = index;
  TVITEMW item = {};
  item.iSelectedImage = index;
  SetItem(TVIF_SELECTEDIMAGE, item);
}

void TTreeNode::SetStateIndex(int index) {
  stateIndex_ = index;
  TVITEMW item = {};
  // The state picture's index sits in bits 12 to 15 of the state, so 2 becomes 0x2000. A negative
  // index is sent as 0, no picture, while stateIndex_ keeps the value given.
  item.state = INDEXTOSTATEIMAGEMASK(index > 0 ? index : 0);
  item.stateMask = TVIS_STATEIMAGEMASK;
  SetItem(TVIF_STATE, item);
}

// Reads the control's flag for the expand button, which may be set on a node that has no child
// nodes yet; GetFirstChild tells whether there are some.
bool TTreeNode::HasChildren() const {
  TVITEMW item = {};
  item.mask = TVIF_HANDLE | TVIF_CHILDREN;
  item.hItem = item_;
  SendMessageW(tree_->Window(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return item.cChildren != 0;
}

void TTreeNode::SetHasChildren(bool hasChildren) {
  TVITEMW item = {};
  item.cChildren = hasChildren ? 1 : 0;
  SetItem(TVIF_CHILDREN, item);
}

bool TTreeNode::Expanded() const {
  return (SendMessageW(tree_->Window(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item_), TVIS_EXPANDED) &
          TVIS_EXPANDED) != 0;
}

void TTreeNode::Expand(bool recurse) {
  // Opened before its children are walked, so that children added by an OnExpanding handler are
  // expanded too.
  tree_->ExpandNode(this, true);
  if (!recurse) return;
  for (TTreeNode* child = GetFirstChild(); child; child = child->GetNextSibling()) child->Expand(true);
}

// With recurse the deepest nodes close first and this one last, each of them asking OnCollapsing
// through ExpandNode.
void TTreeNode::Collapse(bool recurse) {
  if (recurse) {
    for (TTreeNode* child = GetFirstChild(); child; child = child->GetNextSibling()) child->Collapse(true);
  }
  tree_->ExpandNode(this, false);
}

bool TTreeNode::Selected() const { return tree_->Selected() == this; }

void TTreeNode::MakeVisible() { SendMessageW(tree_->Window(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item_)); }

RECT TTreeNode::DisplayRect(bool textOnly) const {
  // The message takes the item in the rectangle's place.
  RECT r = {};
  static_assert(sizeof(HTREEITEM) <= sizeof(RECT), "item fits");
  // The handle is copied into the start of the rectangle, where the control reads it before
  // writing the result over it. The message fails for an item that is not visible, such as one
  // under a collapsed parent, and the caller then gets an empty rectangle.
  memcpy(&r, &item_, sizeof item_);
  if (!SendMessageW(tree_->Window(), TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&r))) r = RECT{};
  return r;
}

namespace {

HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT relation) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

}  // namespace

TTreeNode* TTreeNode::Parent() const { return tree_->NodeOf(NextItem(tree_->Window(), item_, TVGN_PARENT)); }
TTreeNode* TTreeNode::GetFirstChild() const { return tree_->NodeOf(NextItem(tree_->Window(), item_, TVGN_CHILD)); }
TTreeNode* TTreeNode::GetNextSibling() const { return tree_->NodeOf(NextItem(tree_->Window(), item_, TVGN_NEXT)); }
TTreeNode* TTreeNode::GetPrevSibling() const { return tree_->NodeOf(NextItem(tree_->Window(), item_, TVGN_PREVIOUS)); }

// Goes to the first child, else to the next sibling of this node or of its nearest ancestor that
// has one. With A holding A1, and B after A: A gives A1, A1 climbs to A and gives B, and B gives
// null.
TTreeNode* TTreeNode::GetNext() const {
  if (TTreeNode* child = GetFirstChild()) return child;
  for (const TTreeNode* node = this; node; node = node->Parent()) {
    if (TTreeNode* sibling = node->GetNextSibling()) return sibling;
  }
  return nullptr;
}

// Walks the siblings with a message for each, so the cost grows with the number of children.
int TTreeNode::Count() const {
  int n = 0;
  for (TTreeNode* child = GetFirstChild(); child; child = child->GetNextSibling()) ++n;
  return n;
}

int TTreeNode::Level() const {
  int level = 0;
  for (TTreeNode* node = Parent(); node; node = node->Parent()) ++level;
  return level;
}

void TTreeNode::Delete() { tree_->DeleteNode(this); }

void TTreeNode::DeleteChildren() {
  while (TTreeNode* child = GetFirstChild()) child->Delete();
}

// ---- TTreeView ----

TTreeView::TTreeView(TComponent* owner) : TWinControl(owner) {
  width_ = 121;
  height_ = 97;
  SetTabStop(true);
  SetColor(clWindow);
}

// OnDeletion does not run here, since nodes_ is emptied without going through Clear. An owner that
// frees node data in that handler must call Clear before destroying the view.
TTreeView::~TTreeView() {
  SetImages(nullptr);
  SetStateImages(nullptr);
  // The nodes go with the view; the window is destroyed (by the base) without asking them.
  nodes_.clear();
}

// Used both for creating the window and for changing a live one, so a setting made before the
// window exists takes effect when it is created.
DWORD TTreeView::Style() const {
  return TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | (hideSelection_ ? 0 : TVS_SHOWSELALWAYS) |
         (readOnly_ ? 0 : TVS_EDITLABELS);
}

void TTreeView::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.className = WC_TREEVIEWW;
  params.systemClass = true;
  params.style = (params.style & ~WS_CLIPCHILDREN) | Style();
  params.exStyle |= WS_EX_CLIENTEDGE;
}

void TTreeView::HandleCreated() {
  // The indent and the image lists belong to the window, so they are sent to each newly created
  // one from the fields.
  SendMessageW(Handle(), TVM_SETINDENT, static_cast<WPARAM>(indent_), 0);
  PutImageLists();
}

void TTreeView::ApplyStyle() {
  if (!HandleAllocated()) return;
  // Just the two styles that can change are cleared; the fixed ones in Style() are already set,
  // and adding them again does no harm.
  const LONG keep = GetWindowLongW(Handle(), GWL_STYLE) & ~(TVS_SHOWSELALWAYS | TVS_EDITLABELS);
  SetWindowLongW(Handle(), GWL_STYLE, keep | static_cast<LONG>(Style()));
  Invalidate();
}

void TTreeView::SetHideSelection(bool hide) {
  hideSelection_ = hide;
  ApplyStyle();
}

void TTreeView::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  ApplyStyle();
}

int TTreeView::Indent() const {
  if (!HandleAllocated()) return indent_;
  // The control raises an indent below its own minimum, so the value in use can differ from
  // indent_.
  return static_cast<int>(SendMessageW(Window(), TVM_GETINDENT, 0, 0));
}

void TTreeView::SetIndent(int indent) {
  indent_ = indent;
  if (HandleAllocated()) SendMessageW(Handle(), TVM_SETINDENT, static_cast<WPARAM>(indent), 0);
}

void TTreeView::SetImages(TImageList* images) {
  SetImageListSlot(this, images_, images, TNotifyEvent(this, &TTreeView::ImagesChanged));
  PutImageLists();
}

void TTreeView::SetStateImages(TImageList* images) {
  SetImageListSlot(this, stateImages_, images, TNotifyEvent(this, &TTreeView::ImagesChanged));
  PutImageLists();
}

void TTreeView::ImagesChanged(TObject*) { PutImageLists(); }

// Sending null detaches a list. The control does not destroy the list it had before, so the
// TImageList objects keep their handles.
void TTreeView::PutImageLists() {
  if (!HandleAllocated()) return;
  SendMessageW(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL,
               reinterpret_cast<LPARAM>(images_ ? images_->Handle() : nullptr));
  SendMessageW(Handle(), TVM_SETIMAGELIST, TVSIL_STATE,
               reinterpret_cast<LPARAM>(stateImages_ ? stateImages_->Handle() : nullptr));
}

void TTreeView::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation != opRemove || (component != images_ && component != stateImages_)) return;
  // One list may serve both slots, so each is tested on its own. They are cleared before
  // PutImageLists, which would otherwise ask the departing list for its handle.
  if (component == images_) images_ = nullptr;
  if (component == stateImages_) stateImages_ = nullptr;
  PutImageLists();
}

TTreeNode* TTreeView::Insert(TTreeNode* parent, HTREEITEM after, const std::wstring& text, void* data) {
  TVITEMW item = {};
  // Both picture indexes are sent as 0, matching the defaults in TTreeNode.
  item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  return InsertItem(parent, after, item, data);
}

TTreeNode* TTreeView::InsertItem(TTreeNode* parent, HTREEITEM after, const TVITEMW& values, void* data) {
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parent ? parent->item_ : TVI_ROOT;
  insert.hInsertAfter = after;
  insert.item = values;
  // The parent gets its button with its first child.
  const bool first = parent && !NextItem(Window(), parent->item_, TVGN_CHILD);
  // Notifications sent during this message find no node for the new item, because it enters nodes_
  // only afterwards; NodeOf gives null for it until then.
  auto item =
      reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (!item) return nullptr;
  auto* node = new TTreeNode(this, item);
  node->text_ = values.pszText ? values.pszText : L"";
  node->data_ = data;
  if (values.mask & TVIF_IMAGE) node->imageIndex_ = values.iImage;
  if (values.mask & TVIF_SELECTEDIMAGE) node->selectedIndex_ = values.iSelectedImage;
  if ((values.mask & TVIF_STATE) && (values.stateMask & TVIS_STATEIMAGEMASK)) {
    // The reverse of INDEXTOSTATEIMAGEMASK: 0x2000 >> 12 is 2.
    node->stateIndex_ = static_cast<int>((values.state & TVIS_STATEIMAGEMASK) >> 12);
  }
  nodes_[item].reset(node);
  // Whether this is the first child was found out before the insertion, as afterwards the parent
  // has a child in any case. Later children leave the parent's flag alone.
  if (first) parent->SetHasChildren(true);
  return node;
}

TTreeNode* TTreeView::AddNode(TTreeNode* parent, TTreeNode* after, const std::wstring& text, void* data, int image,
                              int selected, int state, int children) {
  TVITEMW item = {};
  item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_STATE;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  item.iImage = image;
  item.iSelectedImage = selected;
  item.cChildren = children;
  item.state = INDEXTOSTATEIMAGEMASK(state > 0 ? state : 0);
  item.stateMask = TVIS_STATEIMAGEMASK;
  TTreeNode* node = InsertItem(parent, after ? after->item_ : TVI_FIRST, item, data);
  // InsertItem reads the index back from the state bits, where -1 has become 0; this restores the
  // caller's value.
  if (node) node->stateIndex_ = state;
  return node;
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, const std::wstring& text, void* data) {
  return Insert(parent, TVI_LAST, text, data);
}

TTreeNode* TTreeView::AddChildFirst(TTreeNode* parent, const std::wstring& text, void* data) {
  return Insert(parent, TVI_FIRST, text, data);
}

TTreeNode* TTreeView::NodeOf(HTREEITEM item) const {
  if (!item) return nullptr;
  const auto at = nodes_.find(item);
  return at == nodes_.end() ? nullptr : at->second.get();
}

TTreeNode* TTreeView::GetFirstNode() const { return NodeOf(NextItem(Window(), nullptr, TVGN_ROOT)); }

// Without a window there is no selection to ask for, so the answer is null.
TTreeNode* TTreeView::Selected() const {
  if (!HandleAllocated()) return nullptr;
  return NodeOf(NextItem(Window(), nullptr, TVGN_CARET));
}

// Null clears the selection. A change comes back as TVN_SELCHANGEDW, so OnChange runs for a
// selection made in code as well.
void TTreeView::SetSelected(TTreeNode* node) {
  SendMessageW(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node ? node->item_ : nullptr));
}

UINT TTreeView::HitTestAt(int x, int y) const {
  TVHITTESTINFO info = {};
  info.pt = POINT{x, y};
  SendMessageW(Window(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  return info.flags;
}

// A point on a node's button or indent also gives that node; HitTestAt tells these places apart.
TTreeNode* TTreeView::GetNodeAt(int x, int y) const {
  TVHITTESTINFO info = {};
  info.pt = POINT{x, y};
  return NodeOf(reinterpret_cast<HTREEITEM>(SendMessageW(Window(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info))));
}

void TTreeView::BeginUpdate() {
  // Calls may nest: only the outermost pair switches painting off and on. Two begins and two ends
  // take updating_ through 1, 2, 1, 0.
  if (updating_++ == 0 && HandleAllocated()) SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
}

void TTreeView::EndUpdate() {
  // An EndUpdate without its BeginUpdate does nothing, so the counter cannot fall below zero.
  if (updating_ == 0 || --updating_ > 0 || !HandleAllocated()) return;
  SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
  Invalidate();
}

// Expanding or collapsing in code asks the same handlers as the user's click.
bool TTreeView::CanExpand(TTreeNode* node) {
  // The node may open unless a handler clears the flag.
  bool allow = true;
  OnExpanding(this, node, allow);
  return allow;
}

void TTreeView::Delete(TTreeNode* node) { OnDeletion(this, node); }

bool TTreeView::ExpandNode(TTreeNode* node, bool expand) {
  bool allow = true;
  if (expand) {
    allow = CanExpand(node);
  } else {
    OnCollapsing(this, node, allow);
  }
  if (!allow) return false;
  // The control may send its own expanding and expanded notifications during TVM_EXPAND. The
  // handlers are run by this method, so Reflected must pass over those, and the flag has to be
  // reset before OnExpanded or OnCollapsed, which may run further code.
  manualNotify_ = true;
  SendMessageW(Handle(), TVM_EXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(node->item_));
  manualNotify_ = false;
  if (expand) {
    OnExpanded(this, node);
  } else {
    OnCollapsed(this, node);
  }
  return true;
}

// Adds the children before their parent: A with A1 (holding A1a) and A2 gives A1a, A1, A2, A.
// Callers rely on this order for OnDeletion.
void TTreeView::CollectSubtree(TTreeNode* node, std::vector<TTreeNode*>& nodes) const {
  for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) CollectSubtree(child, nodes);
  nodes.push_back(node);
}

void TTreeView::DeleteNode(TTreeNode* node) {
  std::vector<TTreeNode*> gone;
  CollectSubtree(node, gone);
  // The whole subtree is still in the control and the map while the handlers run, so they can read
  // a node's text, data and parent. The list holds plain pointers, so a handler must not delete
  // nodes of this subtree itself.
  for (TTreeNode* n : gone) Delete(n);
  // Asked for now, because the node's item is gone after the next message.
  TTreeNode* parent = node->Parent();
  SendMessageW(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node->item_));
  // Erased after the control has dropped the items, so that notifications sent meanwhile still
  // find live nodes.
  for (TTreeNode* n : gone) nodes_.erase(n->item_);
  if (parent && !parent->GetFirstChild()) parent->SetHasChildren(false);
}

void TTreeView::Clear() {
  std::vector<TTreeNode*> gone;
  if (!nodes_.empty()) {
    for (TTreeNode* top = GetFirstNode(); top; top = top->GetNextSibling()) CollectSubtree(top, gone);
  }
  // As in DeleteNode, every handler runs before the first node goes.
  for (TTreeNode* n : gone) Delete(n);
  if (HandleAllocated()) SendMessageW(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  nodes_.clear();
}

bool TTreeView::Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg != WM_NOTIFY) return TWinControl::Reflected(msg, wp, lp, result);
  const auto* header = reinterpret_cast<const NMHDR*>(lp);
  // Only the TVN_ cases may read this view of lp; the NM_ codes use the header alone.
  const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lp);
  result = 0;
  switch (header->code) {
    case TVN_SELCHANGEDW:
      // The node is null when the selection has been cleared, so handlers must expect that.
      OnChange(this, NodeOf(change->itemNew.hItem));
      return true;
    case TVN_ITEMEXPANDINGW: {
      // ExpandNode has already asked; result stays 0, which lets the change go ahead.
      if (manualNotify_) return true;
      TTreeNode* node = NodeOf(change->itemNew.hItem);
      bool allow = true;
      if (node && change->action == TVE_EXPAND) allow = CanExpand(node);
      if (node && change->action == TVE_COLLAPSE) OnCollapsing(this, node, allow);
      // For this notification TRUE forbids the change, the opposite sense of allow.
      result = allow ? FALSE : TRUE;
      return true;
    }
    case TVN_ITEMEXPANDEDW: {
      if (manualNotify_) return true;
      TTreeNode* node = NodeOf(change->itemNew.hItem);
      if (node && change->action == TVE_EXPAND) OnExpanded(this, node);
      if (node && change->action == TVE_COLLAPSE) OnCollapsed(this, node);
      return true;
    }
    case NM_CLICK:
      DoClick();
      return true;
    case NM_DBLCLK:
      OnDblClick(this);
      return true;
    default:
      return false;
  }
}
