// The system's list view in report style, with UTF-16 item captions: one row per item,
// optionally a check box before each, whole-row selection, no editing of captions, and
// a column header only when ShowColumnHeaders (clicks on it do nothing). A column that
// is auto-sized takes the width the other columns leave in the client area. Items carry
// a picture index in SmallImages and a pointer of the caller's (never owned). A tab
// stop in the window colour.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/Wincontrol.h"

class TImageList;

class TListView : public TWinControl {
 public:
  explicit TListView(TComponent* owner);
  ~TListView() override;

  bool CheckBoxes() const { return checkBoxes_; }
  void SetCheckBoxes(bool on);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool on);
  bool ShowColumnHeaders() const { return showColumnHeaders_; }
  void SetShowColumnHeaders(bool show);
  TImageList* SmallImages() const { return smallImages_; }
  void SetSmallImages(TImageList* images);

  // Appends a column; an auto-sized one fills the width the others leave.
  void AddColumn(const std::wstring& caption, int width, bool autoSize);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  int ColumnWidth(int index) const;

  // Appends an item; gives its index.
  int AddItem(const std::wstring& caption, int imageIndex = -1, void* data = nullptr);
  int Count() const;
  std::wstring Caption(int index) const;
  void* Data(int index) const;
  bool Checked(int index) const;
  void SetChecked(int index, bool checked);
  void Delete(int index);
  void Clear();

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  struct Column {
    std::wstring caption;
    int width;
    bool autoSize;
  };
  DWORD Style() const;
  DWORD ExtendedStyle() const;
  void ApplyStyles();
  void PutColumn(int index);
  void SizeColumns();
  void ImagesChanged(TObject* sender);
  void PutImageList();
  HWND Window() const { return const_cast<TListView*>(this)->Handle(); }

  std::vector<Column> columns_;
  bool checkBoxes_ = false;
  bool rowSelect_ = false;
  bool showColumnHeaders_ = true;
  TImageList* smallImages_ = nullptr;
};
