// The system's tree view with UTF-16 node texts. Every node is a TTreeNode object that
// the view owns: it carries a pointer of the caller's (Data, never owned or touched),
// the indexes of its pictures in Images (normal and selected) and of its state picture
// in StateImages (as in Windows, state picture 0 is never shown: state 0 means none),
// and whether it shows the expand button before it has children (HasChildren, set on a
// parent when a child is added and cleared when its last child goes). The view shows
// buttons, lines and lines at the root, keeps the selection visible when it has no
// focus unless HideSelection, and does not let the user edit node texts unless it is
// not ReadOnly. Expanding or collapsing a node, by the user or in code, asks OnExpanding
// or OnCollapsing first (a handler may refuse, or add the children just then) and runs
// OnExpanded or OnCollapsed after. A change of the selection runs OnChange; deleting
// nodes runs OnDeletion for each before it goes, children before their parent. A tab
// stop in the window colour. A subclass may take over the asking (CanExpand, Delete)
// and add nodes whose pictures and children flag the view asks it for when it draws
// them (AddNode with I_IMAGECALLBACK and I_CHILDRENCALLBACK, answered through
// TVN_GETDISPINFO in Reflected).
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <memory>
#include <string>

#include "ui/Wincontrol.h"

class TImageList;
class TTreeView;

class TTreeNode {
 public:
  TTreeView* TreeView() const { return tree_; }
  HTREEITEM ItemId() const { return item_; }

  const std::wstring& Text() const { return text_; }
  void SetText(const std::wstring& text);
  void* Data() const { return data_; }
  void SetData(void* data) { data_ = data; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int index);
  int StateIndex() const { return stateIndex_; }
  void SetStateIndex(int index);
  bool HasChildren() const;
  void SetHasChildren(bool hasChildren);

  bool Expanded() const;
  void Expand(bool recurse = false);
  void Collapse(bool recurse = false);
  bool Selected() const;
  // Scrolls the node into view, expanding its parents.
  void MakeVisible();
  // The node's rectangle in the view's client area (its text only, or the whole row).
  RECT DisplayRect(bool textOnly) const;

  TTreeNode* Parent() const;
  TTreeNode* GetFirstChild() const;
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node of the whole tree in display order, into collapsed nodes too.
  TTreeNode* GetNext() const;
  // The number of children.
  int Count() const;
  // 0 for a top-level node.
  int Level() const;

  // Deletes the node with its children (this object goes with it).
  void Delete();
  void DeleteChildren();

 private:
  friend class TTreeView;
  TTreeNode(TTreeView* tree, HTREEITEM item) : tree_(tree), item_(item) {}
  void SetItem(UINT mask, const TVITEMW& values);

  TTreeView* tree_;
  HTREEITEM item_;
  std::wstring text_;
  void* data_ = nullptr;
  int imageIndex_ = 0;
  int selectedIndex_ = 0;
  int stateIndex_ = -1;
};

using TTVChangedEvent = Closure<void(TObject*, TTreeNode*)>;
using TTVExpandingEvent = Closure<void(TObject*, TTreeNode*, bool&)>;

class TTreeView : public TWinControl {
 public:
  explicit TTreeView(TComponent* owner);
  ~TTreeView() override;

  // Appends a node to the children of a parent (null: at the top level).
  TTreeNode* AddChild(TTreeNode* parent, const std::wstring& text, void* data = nullptr);
  // Puts a node before the first child of a parent (null: at the top level).
  TTreeNode* AddChildFirst(TTreeNode* parent, const std::wstring& text, void* data = nullptr);
  void Clear();
  // Every node of the tree.
  int Count() const { return static_cast<int>(nodes_.size()); }
  TTreeNode* GetFirstNode() const;
  // The node of a tree-view item (null for none).
  TTreeNode* NodeOf(HTREEITEM item) const;

  TTreeNode* Selected() const;
  void SetSelected(TTreeNode* node);
  // The node at a client point, and where on its row the point lies (TVHT_ONITEMICON,
  // TVHT_ONITEMSTATEICON, TVHT_ONITEMLABEL, TVHT_ONITEMBUTTON, ...).
  TTreeNode* GetNodeAt(int x, int y) const;
  UINT HitTestAt(int x, int y) const;

  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool hide);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  int Indent() const;
  void SetIndent(int indent);
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);
  TImageList* StateImages() const { return stateImages_; }
  void SetStateImages(TImageList* images);

  // Stops painting while many nodes change; EndUpdate paints the result.
  void BeginUpdate();
  void EndUpdate();

  TTVChangedEvent OnChange;
  TTVExpandingEvent OnExpanding;
  TTVChangedEvent OnExpanded;
  TTVExpandingEvent OnCollapsing;
  TTVChangedEvent OnCollapsed;
  TTVChangedEvent OnDeletion;
  TNotifyEvent OnDblClick;

 protected:
  // Whether a node may open; the base asks OnExpanding. A subclass may fill the node here.
  virtual bool CanExpand(TTreeNode* node);
  // A node is about to go (its children went before it); the base runs OnDeletion.
  virtual void Delete(TTreeNode* node);
  // Adds a node after a sibling (null: first among the parent's children) with its
  // pictures, state picture and children flag set at once.
  TTreeNode* AddNode(TTreeNode* parent, TTreeNode* after, const std::wstring& text, void* data, int image,
                     int selected, int state, int children);

  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  bool Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TTreeNode;
  TTreeNode* Insert(TTreeNode* parent, HTREEITEM after, const std::wstring& text, void* data);
  TTreeNode* InsertItem(TTreeNode* parent, HTREEITEM after, const TVITEMW& item, void* data);
  bool ExpandNode(TTreeNode* node, bool expand);
  void DeleteNode(TTreeNode* node);
  void CollectSubtree(TTreeNode* node, std::vector<TTreeNode*>& nodes) const;
  DWORD Style() const;
  void ApplyStyle();
  void ImagesChanged(TObject* sender);
  void PutImageLists();
  HWND Window() const { return const_cast<TTreeView*>(this)->Handle(); }

  std::map<HTREEITEM, std::unique_ptr<TTreeNode>> nodes_;
  bool hideSelection_ = true;
  bool readOnly_ = true;
  int indent_ = 19;
  TImageList* images_ = nullptr;
  TImageList* stateImages_ = nullptr;
  bool manualNotify_ = false;
  int updating_ = 0;
};
