// The system's edit control, one line of UTF-16 text in a sunken border: typed text,
// read-only, a length limit, and OnChange after every change of the text (typed or set
// in code; the text that the window is made with is no change). In the window colour; a tab stop. TCustomEdit is the
// base of the memo and the spin edit.
#pragma once

#include <string>

#include "ui/Wincontrol.h"

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* owner);

  std::wstring Text() const;
  void SetText(const std::wstring& text);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  // The most characters the user can type; 0: as many as the system allows.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length);

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  bool Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  std::wstring text_;
  bool settingUp_ = false;  // the window gets its text: no change of the user's
  bool readOnly_ = false;
  int maxLength_ = 0;
};

class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
};
