/*
 * BS_RADIOBUTTON leaves the check mark to the program, so a click arrives in Reflected, which
 * calls SetChecked, and that unchecks the siblings.
 */
#include "ui/Radiobutton.h"

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner, BS_RADIOBUTTON) {
  width_ = 113;
  height_ = 17;
}

void TRadioButton::SetChecked(bool checked) {
  PutChecked(checked);
  SetTabStop(checked);
  if (checked) TurnSiblingsOff();
}

void TRadioButton::TurnSiblingsOff() {
  TWinControl* parent = Parent();
  if (!parent) return;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i));
    // SetChecked(false) does not come back to TurnSiblingsOff, which ends the recursion.
    if (sibling && sibling != this && sibling->Checked()) sibling->SetChecked(false);
  }
}

bool TRadioButton::Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
    // A click on the checked button changes nothing.
    if (!Checked()) {
      SetChecked(true);
      // Runs last, so the handler finds the new state in place.
      DoClick();
    }
    result = 0;
    return true;
  }
  return TButtonControl::Reflected(msg, wp, lp, result);
}
