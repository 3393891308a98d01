// The system's check box (a BUTTON window) with a UTF-16 caption on the right. A click
// by the user, or the space bar while it has the focus, toggles it and runs OnClick;
// setting Checked in code runs nothing. Its background is its parent's colour. A tab
// stop.
#pragma once

#include <string>

#include "ui/Wincontrol.h"

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* owner);

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption);
  bool Checked() const;
  void SetChecked(bool checked);

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  bool Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  std::wstring caption_;
  bool checked_ = false;
};
