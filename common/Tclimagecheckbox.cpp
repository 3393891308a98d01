/*
 * Keeps the checked flag and shows the bitmap that matches it and the enabled state. Clicks, state
 * changes and a new parent refresh the picture through ShowState; SetBitmapIds does not, so set
 * the ids before the parent.
 */
#include "common/Tclimagecheckbox.h"

#include "ui/Wincontrol.h"

TclImageCheckBox::TclImageCheckBox(TComponent* owner) : TclResImage(owner) {
  SetCursor(crHandPoint);
  OnClick = TNotifyEvent(this, &TclImageCheckBox::Click);
}

void TclImageCheckBox::SetBitmapIds(int checkedId, int checkedDisabledId, int uncheckedId,
                                    int uncheckedDisabledId) {
  checkedId_ = checkedId;
  checkedDisabledId_ = checkedDisabledId;
  uncheckedId_ = uncheckedId;
  uncheckedDisabledId_ = uncheckedDisabledId;
}

int TclImageCheckBox::GetStateResId() const {
  if (Enabled()) return checked_ ? checkedId_ : uncheckedId_;
  return checked_ ? checkedDisabledId_ : uncheckedDisabledId_;
}

void TclImageCheckBox::SetBoxParent(TWinControl* parent) {
  SetParent(parent);
  ShowState();
}

void TclImageCheckBox::Click(TObject*) {
  checked_ = !checked_;
  ShowState();
  // Called last, so the handler already reads the new state from GetChecked.
  OnChange(this);
}

void TclImageCheckBox::SetChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  ShowState();
}

void TclImageCheckBox::SetEnabled(bool enabled) {
  // The base call comes first because GetStateResId reads Enabled().
  TclResImage::SetEnabled(enabled);
  ShowState();
}
