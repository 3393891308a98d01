// The system's check box (a BUTTON window) with a UTF-16 caption on the right. A click
// by the user, or the space bar while it has the focus, toggles it and runs OnClick;
// setting Checked in code runs nothing. Its background is its parent's colour. A tab
// stop.
#pragma once

#include "ui/Buttoncontrol.h"

class TCheckBox : public TButtonControl {
 public:
  explicit TCheckBox(TComponent* owner);

  void SetChecked(bool checked) { PutChecked(checked); }

 protected:
  bool Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
};
