// A group box of radio buttons, one per UTF-16 item, in one column spread evenly over
// the box's height below its caption. ItemIndex is the checked item (-1: none; values
// out of range are clamped); a click by the user on another item changes it and runs
// OnClick, setting it in code runs nothing. The checked button (the first one while none
// is checked) is the group's tab stop; the arrow keys move between the buttons.
#pragma once

#include <string>
#include <vector>

#include "ui/Groupbox.h"

class TRadioButton;

class TRadioGroup : public TGroupBox {
 public:
  explicit TRadioGroup(TComponent* owner);

  int Count() const { return static_cast<int>(items_.size()); }
  const std::wstring& Items(int index) const { return items_[index]; }
  void AddItem(const std::wstring& text);
  // Empties the group: no item, ItemIndex -1.
  void ClearItems();
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  // The button of an item (null out of range).
  TRadioButton* Button(int index) const;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void FontChanged() override;

 private:
  void ButtonClick(TObject* sender);
  void UpdateButtons();
  void ArrangeButtons();

  std::vector<std::wstring> items_;
  std::vector<TRadioButton*> buttons_;
  int itemIndex_ = -1;
};
