/*
 * Sets up the check box and answers its click notification, refreshing checked_ before DoClick so
 * that code run from there reads the new state.
 */
#include "ui/Checkbox.h"

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner, BS_AUTOCHECKBOX) {
  width_ = 97;
  height_ = 17;
  SetTabStop(true);
}

bool TCheckBox::Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
    WindowChecked();  // the system toggled it
    DoClick();
    result = 0;
    return true;
  }
  return TButtonControl::Reflected(msg, wp, lp, result);
}
