/*
 * Wraps the system list view control and splits the state in two. Columns, style switches and the
 * image list pointer are kept in members, so they can be set before the window exists and are put
 * into it by HandleCreated; items live only in the control, and the item methods ask it by
 * message. Whatever may change the client width, such as adding or deleting items, ends in
 * SizeColumns, which shares out the width again.
 */
#include "ui/Listview.h"

#include <algorithm>

#include "ui/Imagelist.h"

TListView::TListView(TComponent* owner) : TWinControl(owner) {
  width_ = 250;
  height_ = 150;
  SetTabStop(true);
  SetColor(clWindow);
}

// The closure given to SetImageListSlot points at this view, so the slot is emptied before the
// view is gone.
TListView::~TListView() { SetSmallImages(nullptr); }

DWORD TListView::Style() const {
  // The image lists are the image list objects' (LVS_SHAREIMAGELISTS: the view never
  // destroys them).
  return LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | LVS_SHAREIMAGELISTS |
         (showColumnHeaders_ ? 0 : LVS_NOCOLUMNHEADER);
}

DWORD TListView::ExtendedStyle() const {
  return (checkBoxes_ ? LVS_EX_CHECKBOXES : 0) | (rowSelect_ ? LVS_EX_FULLROWSELECT : 0);
}

void TListView::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.className = WC_LISTVIEWW;
  params.systemClass = true;
  params.style = (params.style & ~WS_CLIPCHILDREN) | Style();
  params.exStyle |= WS_EX_CLIENTEDGE;
}

void TListView::HandleCreated() {
  // The third argument is a mask: only these two extended styles change, and others the control
  // has stay as they are.
  SendMessageW(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT, ExtendedStyle());
  // Columns go in by ascending index, so an index into columns_ is also the control's column
  // index.
  for (int i = 0; i < ColumnCount(); ++i) PutColumn(i);
  PutImageList();
  SizeColumns();
}

void TListView::ApplyStyles() {
  if (!HandleAllocated()) return;
  // The header bit is the one part of Style() that varies. OR can only add bits, so it is cleared
  // here first; otherwise a hidden header could never be shown again.
  const LONG keep = GetWindowLongW(Handle(), GWL_STYLE) & ~(LVS_NOCOLUMNHEADER);
  SetWindowLongW(Handle(), GWL_STYLE, keep | static_cast<LONG>(Style()));
  SendMessageW(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT, ExtendedStyle());
  SizeColumns();
  Invalidate();
}

void TListView::SetCheckBoxes(bool on) {
  checkBoxes_ = on;
  ApplyStyles();
}

void TListView::SetRowSelect(bool on) {
  rowSelect_ = on;
  ApplyStyles();
}

void TListView::SetShowColumnHeaders(bool show) {
  showColumnHeaders_ = show;
  ApplyStyles();
}

void TListView::SetSmallImages(TImageList* images) {
  SetImageListSlot(this, smallImages_, images, TNotifyEvent(this, &TListView::ImagesChanged));
  PutImageList();
}

void TListView::ImagesChanged(TObject*) { PutImageList(); }

void TListView::PutImageList() {
  if (!HandleAllocated()) return;
  SendMessageW(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL,
               reinterpret_cast<LPARAM>(smallImages_ ? smallImages_->Handle() : nullptr));
}

void TListView::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == opRemove && component == smallImages_) {
    // The image list is going away, so the pointer is dropped and the control is given a null list
    // in its place.
    smallImages_ = nullptr;
    PutImageList();
  }
}

void TListView::AddColumn(const std::wstring& caption, int width, bool autoSize) {
  columns_.push_back(Column{caption, width, autoSize});
  if (!HandleAllocated()) return;
  PutColumn(ColumnCount() - 1);
  SizeColumns();
}

void TListView::PutColumn(int index) {
  LVCOLUMNW column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<wchar_t*>(columns_[index].caption.c_str());
  column.cx = columns_[index].width;
  SendMessageW(Handle(), LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

int TListView::ColumnWidth(int index) const {
  // Before the window exists this is the width given to AddColumn; afterwards the control is
  // asked, because the width computed for an auto-sized column is not written back to columns_.
  // The index must be valid, as it is not checked here.
  if (!HandleAllocated()) return columns_[index].width;
  return static_cast<int>(SendMessageW(Window(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index), 0));
}

// The auto-sized columns share what the fixed ones leave of the client width.
void TListView::SizeColumns() {
  if (!HandleAllocated() || columns_.empty()) return;
  RECT client;
  GetClientRect(Handle(), &client);
  int fixed = 0, autoColumns = 0;
  for (const Column& c : columns_) {
    if (c.autoSize) {
      ++autoColumns;
    } else {
      fixed += c.width;
    }
  }
  if (autoColumns == 0) return;
  // With a client width of 250, one fixed column of 100 and two auto-sized ones, each gets 75. The
  // division drops a remainder, and fixed columns wider than the client area leave 0 rather than a
  // negative width. Fixed columns count with the width given to AddColumn, not their present one.
  const int each = std::max(0, static_cast<int>(client.right) - fixed) / autoColumns;
  for (int i = 0; i < ColumnCount(); ++i) {
    if (columns_[i].autoSize) SendMessageW(Handle(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), MAKELPARAM(each, 0));
  }
}

int TListView::AddItem(const std::wstring& caption, int imageIndex, void* data) {
  LVITEMW item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  item.iItem = Count();
  item.pszText = const_cast<wchar_t*>(caption.c_str());
  item.iImage = imageIndex;
  item.lParam = reinterpret_cast<LPARAM>(data);
  const int index = static_cast<int>(SendMessageW(Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  SizeColumns();  // a vertical scroll bar may have come
  // The control's own answer, which is -1 when the insertion failed.
  return index;
}

int TListView::Count() const {
  if (!HandleAllocated()) return 0;
  return static_cast<int>(SendMessageW(Window(), LVM_GETITEMCOUNT, 0, 0));
}

std::wstring TListView::Caption(int index) const {
  if (index < 0 || index >= Count()) return std::wstring();
  std::wstring text(1024, L'\0');
  for (;;) {
    LVITEMW item = {};
    item.pszText = &text[0];
    item.cchTextMax = static_cast<int>(text.size());
    const auto length = static_cast<size_t>(
        SendMessageW(Window(), LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    // The message returns the characters copied without the terminator, so a full buffer may mean
    // a cut text. In 1024 characters a caption of 1022 is accepted at once; one of 1023 fills the
    // buffer and is read again with 2048.
    if (length + 1 < text.size()) {
      text.resize(length);
      return text;
    }
    text.resize(text.size() * 2);
  }
}

void* TListView::Data(int index) const {
  // Null stands for a bad index as well as for an item added without data.
  if (index < 0 || index >= Count()) return nullptr;
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  SendMessageW(Window(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return reinterpret_cast<void*>(item.lParam);
}

// The check box is the item's state picture: 1 unchecked, 2 checked.
bool TListView::Checked(int index) const {
  if (index < 0 || index >= Count()) return false;
  const auto state = SendMessageW(Window(), LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_STATEIMAGEMASK);
  // The state picture's index sits in bits 12 to 15: 0x2000 >> 12 is 2, a checked box.
  return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void TListView::SetChecked(int index, bool checked) {
  if (index < 0 || index >= Count()) return;
  LVITEMW item = {};
  // The mask limits the change to the state picture, so selection and focus stay as they are.
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  SendMessageW(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

void TListView::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // Later items move down by one, so a caller deleting several by index should go from the last to
  // the first.
  SendMessageW(Handle(), LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
  SizeColumns();
}

void TListView::Clear() {
  if (HandleAllocated()) SendMessageW(Handle(), LVM_DELETEALLITEMS, 0, 0);
  SizeColumns();
}

LRESULT TListView::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // The base class goes first, so that SizeColumns measures the client area after the resize has
  // been handled.
  const LRESULT result = TWinControl::WndProc(msg, wp, lp);
  if (msg == WM_SIZE) SizeColumns();
  return result;
}
