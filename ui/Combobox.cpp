/*
 * Drives a system drop-down list from texts and object pointers held in two parallel vectors. The
 * vectors are complete without a window: HandleCreated fills a new window from them, and later
 * changes go to both. While a window exists the selection is read from it, otherwise from
 * itemIndex_. The two subclasses differ in their text type: one converts to and from the ANSI code
 * page, the other passes UTF-16 through.
 */
#include "ui/Combobox.h"

#include <algorithm>

namespace {

std::wstring FromCodePage(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call only measures, the second fills the buffer. With an explicit length no
  // terminator is counted. Empty text has returned already, because the function rejects a length
  // of 0.
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

std::string ToCodePage(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n =
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &narrow[0], n, nullptr, nullptr);
  return narrow;
}

}  // namespace

TCustomComboBox::TCustomComboBox(TComponent* owner) : TWinControl(owner) {
  width_ = 145;
  height_ = 21;
  SetTabStop(true);
  SetColor(clWindow);
}

void TCustomComboBox::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.className = L"COMBOBOX";
  params.systemClass = true;
  // CBS_SORT is not added: the window must keep the order of insertion, since its indexes are used
  // directly in texts_ and objects_.
  params.style = (params.style & ~WS_CLIPCHILDREN) | CBS_DROPDOWNLIST | WS_VSCROLL;
}

void TCustomComboBox::HandleCreated() {
  for (const std::wstring& text : texts_)
    SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // An itemIndex_ of -1 leaves the new window without a selection.
  SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
  SizeDropDown();
}

void TCustomComboBox::SizeDropDown() {
  HWND window = Handle();
  if (!window) return;
  RECT closed;
  GetWindowRect(window, &closed);
  const int closedHeight = closed.bottom - closed.top;
  const int itemHeight = static_cast<int>(SendMessageW(window, CB_GETITEMHEIGHT, 0, 0));
  // At least one row is shown even for an empty list: with dropDownCount_ at 8, 0 entries give 1
  // row, 3 give 3 and 20 give 8.
  const int rows = std::max(1, std::min(Count(), dropDownCount_));
  // The height given to a drop-down combo box includes its dropped list: 21 closed and 3 rows of
  // 13 make 21 + 39 + 2 = 62. The closed height is read back below, so height_ never includes the
  // list.
  SetWindowPos(window, nullptr, left_, top_, width_, closedHeight + rows * itemHeight + 2,
               SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(window, &closed);
  height_ = closed.bottom - closed.top;
}

void TCustomComboBox::SetBounds(int left, int top, int width, int height) {
  if (!HandleAllocated()) {
    TWinControl::SetBounds(left, top, width, height);
    return;
  }
  // With a window the height argument is ignored, as the system derives the closed height from the
  // font.
  left_ = left;
  top_ = top;
  width_ = std::max(0, width);
  SizeDropDown();
}

void TCustomComboBox::FontChanged() {
  TWinControl::FontChanged();
  if (HandleAllocated()) SizeDropDown();
}

int TCustomComboBox::AddText(const std::wstring& text, void* object) {
  texts_.push_back(text);
  objects_.push_back(object);
  if (HandleAllocated()) SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  return Count() - 1;
}

const std::wstring& TCustomComboBox::TextAt(int index) const {
  // Static, so that the reference returned for an index out of range stays valid.
  static const std::wstring none;
  return index >= 0 && index < Count() ? texts_[index] : none;
}

void* TCustomComboBox::Objects(int index) const { return index >= 0 && index < Count() ? objects_[index] : nullptr; }

int TCustomComboBox::IndexOfObject(const void* object) const {
  const auto at = std::find(objects_.begin(), objects_.end(), object);
  return at == objects_.end() ? -1 : static_cast<int>(at - objects_.begin());
}

void TCustomComboBox::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // Read before the entry goes, while the window's index still fits the old list.
  const int selected = ItemIndex();
  texts_.erase(texts_.begin() + index);
  objects_.erase(objects_.begin() + index);
  if (HandleAllocated()) SendMessageW(Handle(), CB_DELETESTRING, static_cast<WPARAM>(index), 0);
  if (selected == index) {
    SetItemIndex(-1);
  } else if (selected > index) {
    // Later entries move up by one: with 3 selected and 1 deleted, itemIndex_ becomes 2.
    itemIndex_ = selected - 1;
  }
}

void TCustomComboBox::Clear() {
  texts_.clear();
  objects_.clear();
  itemIndex_ = -1;
  if (HandleAllocated()) SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
}

int TCustomComboBox::ItemIndex() const {
  if (!HandleAllocated()) return itemIndex_;
  const auto index = SendMessageW(const_cast<TCustomComboBox*>(this)->Handle(), CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

// An index out of range clears the selection. OnChange does not run, because CB_SETCURSEL sends no
// CBN_SELCHANGE.
void TCustomComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) index = -1;
  itemIndex_ = index;
  if (HandleAllocated()) SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool TCustomComboBox::Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg == WM_COMMAND) {
    switch (HIWORD(wp)) {
      case CBN_SELCHANGE:
        // Stored so that a window created again later shows the user's choice.
        itemIndex_ = ItemIndex();
        OnChange(this);
        result = 0;
        return true;
      case CBN_DROPDOWN:
        // AddText and Delete do not resize the list, so its length is brought up to date just
        // before it opens.
        SizeDropDown();
        result = 0;
        return true;
      default:
        break;
    }
  }
  return TWinControl::Reflected(msg, wp, lp, result);
}

int TComboBox::AddItem(const std::string& text, void* object) { return AddText(FromCodePage(text), object); }

std::string TComboBox::Items(int index) const { return ToCodePage(TextAt(index)); }

int TTntComboBox::AddItem(const std::wstring& text, void* object) { return AddText(text, object); }
