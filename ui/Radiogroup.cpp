/*
 * Keeps one child button per item. Changes to the items or the index go through UpdateButtons,
 * which matches the buttons to them; a user's click comes back through ButtonClick, which only
 * records the index.
 */
#include "ui/Radiogroup.h"

#include <algorithm>

#include "ui/Radiobutton.h"

TRadioGroup::TRadioGroup(TComponent* owner) : TGroupBox(owner) {}

void TRadioGroup::AddItem(const std::wstring& text) {
  items_.push_back(text);
  UpdateButtons();
}

void TRadioGroup::ClearItems() {
  items_.clear();
  itemIndex_ = -1;
  UpdateButtons();
}

TRadioButton* TRadioGroup::Button(int index) const {
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[index] : nullptr;
}

void TRadioGroup::SetItemIndex(int index) {
  // Without items Count() - 1 is -1, so every index becomes -1.
  index = std::max(-1, std::min(index, Count() - 1));
  itemIndex_ = index;
  UpdateButtons();
}

// One button per item with its caption; the checked one is the item index.
void TRadioGroup::UpdateButtons() {
  while (buttons_.size() > items_.size()) {
    delete buttons_.back();
    buttons_.pop_back();
  }
  while (buttons_.size() < items_.size()) {
    auto* button = new TRadioButton(this);
    button->OnClick = TNotifyEvent(this, &TRadioGroup::ButtonClick);
    button->SetParent(this);
    buttons_.push_back(button);
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->SetCaption(items_[i]);
    // SetChecked does not run OnClick, so ButtonClick is not entered from here.
    buttons_[i]->SetChecked(static_cast<int>(i) == itemIndex_);
  }
  // Must follow the loop, since SetChecked(false) has just taken the tab stop from every button.
  if (itemIndex_ < 0 && !buttons_.empty()) buttons_[0]->SetTabStop(true);
  ArrangeButtons();
}

// The buttons share the height below the caption line equally, 8 pixels in from the left.
void TRadioGroup::ArrangeButtons() {
  if (buttons_.empty()) return;
  const int count = static_cast<int>(buttons_.size());
  const int line = CaptionHeight();
  const int free = ClientHeight() - line - 5;
  // With a client height of 105, a caption of 13 and 4 buttons, free is 87: each button gets 21,
  // and half of the remaining 3 moves the top from 14 to 15.
  const int buttonHeight = std::max(1, free / count);
  const int topMargin = line + 1 + (free % count) / 2;
  const int buttonWidth = ClientWidth() - 10;
  for (int i = 0; i < count; ++i) buttons_[i]->SetBounds(8, i * buttonHeight + topMargin, buttonWidth, buttonHeight);
}

void TRadioGroup::ButtonClick(TObject* sender) {
  const auto at = std::find(buttons_.begin(), buttons_.end(), sender);
  if (at == buttons_.end()) return;
  // The clicked button has already checked itself and unchecked its siblings.
  itemIndex_ = static_cast<int>(at - buttons_.begin());
  DoClick();
}

LRESULT TRadioGroup::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SIZE) ArrangeButtons();
  return TGroupBox::WndProc(msg, wp, lp);
}

void TRadioGroup::FontChanged() {
  TGroupBox::FontChanged();
  ArrangeButtons();
}
