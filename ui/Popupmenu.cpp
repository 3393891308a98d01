/*
 * Keeps a list of items and builds a system menu from it afresh for each Popup. An item's menu_
 * and its place in items_ change together, so an item is in one menu at most.
 */
#include "ui/Popupmenu.h"

#include <windows.h>

#include <algorithm>

#include "ui/Application.h"
#include "ui/Messagewindow.h"

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner) {}

TPopupMenu::~TPopupMenu() {
  // Items are unlinked, not deleted; their destructors then no longer call this menu.
  for (TMenuItem* item : items_) item->menu_ = nullptr;
  items_.clear();
}

void TPopupMenu::Add(TMenuItem* item) {
  if (!item || item->menu_ == this) return;
  if (item->menu_) item->menu_->Remove(item);
  items_.push_back(item);
  item->menu_ = this;
}

void TPopupMenu::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->menu_ = nullptr;
}

void TPopupMenu::Clear() {
  while (!items_.empty()) delete items_.back();  // each item takes itself out
}

bool TPopupMenu::Popup(int x, int y) {
  // Runs before the menu is built, so a handler can still change the items.
  OnPopup(this);
  HMENU menu = CreatePopupMenu();
  if (!menu) return false;
  for (size_t i = 0; i < items_.size(); ++i) {
    const TMenuItem* item = items_[i];
    if (!item->Visible()) continue;
    if (item->Caption() == L"-") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING | (item->Enabled() ? 0 : MF_GRAYED) | (item->Checked() ? MF_CHECKED : 0);
    // Identifiers are index plus one, since 0 means nothing was chosen. Skipped entries keep their
    // number: in "Open", "-", "Exit", the last is 3 and leads back to items_[2].
    AppendMenuW(menu, flags, i + 1, item->Caption().c_str());
  }
  // The menu needs a window of the program; without the application's, a passing one.
  TMessageWindow passing{TWndMethod()};
  HWND owner = Application && Application->Handle() ? Application->Handle() : passing.Handle();
  const UINT buttonFlag = trackButton_ == tbLeftButton ? TPM_LEFTBUTTON : TPM_RIGHTBUTTON;
  const int chosen = static_cast<int>(
      TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY | buttonFlag, x, y, 0,
                     owner, nullptr));
  DestroyMenu(menu);
  // Lets the menu close properly when it was opened from a notification-area icon.
  PostMessageW(owner, WM_NULL, 0, 0);
  // Messages are dispatched while the menu is open, so the list may have become shorter.
  if (chosen <= 0 || static_cast<size_t>(chosen) > items_.size()) return false;
  items_[chosen - 1]->Click();
  return true;
}
