// Base of the controls that are the system's BUTTON windows with a UTF-16 caption and a
// check mark (check box, radio button): the caption, the check mark kept by the object
// and shown by the window, the parent's colour as background.
#pragma once

#include <string>

#include "ui/Wincontrol.h"

class TButtonControl : public TWinControl {
 public:
  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption);
  bool Checked() const { return checked_; }

 protected:
  // The kind of button: BS_AUTOCHECKBOX, BS_RADIOBUTTON, ...
  TButtonControl(TComponent* owner, DWORD buttonStyle);
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  // Sets the check mark of the object and of the window.
  void PutChecked(bool checked);
  // The check mark as the window shows it (after a click of the user).
  bool WindowChecked();

 private:
  std::wstring caption_;
  DWORD buttonStyle_;
  bool checked_ = false;
};
