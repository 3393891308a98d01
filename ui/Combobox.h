// The system's drop-down list (a combo box in which nothing can be typed): items of
// text, each with an object of the caller's that the list never owns or touches. The
// item index is the selected item; setting one out of range leaves no item selected. A
// choice by the user runs OnChange; changes made in code run nothing. The closed box
// takes the height its font needs; the list opens up to DropDownCount items high. In
// the window colour; a tab stop.
//
// TComboBox takes 8-bit texts (the system code page), TTntComboBox UTF-16 texts; the
// class library's other controls, like its labels, are UTF-16 throughout.
#pragma once

#include <string>
#include <vector>

#include "ui/Wincontrol.h"

class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(TComponent* owner);

  int Count() const { return static_cast<int>(texts_.size()); }
  // The object of an item; null out of range.
  void* Objects(int index) const;
  // The first item with the object; -1 for none.
  int IndexOfObject(const void* object) const;
  // Deletes an item; nothing out of range. Deleting the selected item leaves none selected.
  void Delete(int index);
  void Clear();
  int ItemIndex() const;
  void SetItemIndex(int index);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int count) { dropDownCount_ = count > 0 ? count : 1; }

  void SetBounds(int left, int top, int width, int height) override;

  TNotifyEvent OnChange;

 protected:
  int AddText(const std::wstring& text, void* object);
  const std::wstring& TextAt(int index) const;
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  bool Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  void FontChanged() override;

 private:
  // Gives the window the height of the open list; the closed box keeps its own.
  void SizeDropDown();

  std::vector<std::wstring> texts_;
  std::vector<void*> objects_;
  int itemIndex_ = -1;
  int dropDownCount_ = 8;
};

class TComboBox : public TCustomComboBox {
 public:
  explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
  // Appends an item; gives its index.
  int AddItem(const std::string& text, void* object = nullptr);
  // The text of an item; empty out of range.
  std::string Items(int index) const;
};

class TTntComboBox : public TCustomComboBox {
 public:
  explicit TTntComboBox(TComponent* owner) : TCustomComboBox(owner) {}
  int AddItem(const std::wstring& text, void* object = nullptr);
  const std::wstring& Items(int index) const { return TextAt(index); }
};
