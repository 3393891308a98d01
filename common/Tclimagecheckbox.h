// A check box drawn by four bitmaps: checked, checked-disabled, unchecked and
// unchecked-disabled. A click toggles it and reports the change.
#pragma once

#include "common/Tclresimage.h"
#include "ui/Closure.h"

class TWinControl;

class TclImageCheckBox : public TclResImage {
 public:
  // No bitmaps, unchecked, hand-point cursor, its click bound to Click.
  explicit TclImageCheckBox(TComponent* owner);

  // The four bitmap ids, in the order the factory passes them.
  void SetBitmapIds(int checkedId, int checkedDisabledId, int uncheckedId, int uncheckedDisabledId);
  // The bitmap of the present state.
  int GetStateResId() const;

  // Sets the parent, then shows the state bitmap.
  void SetBoxParent(TWinControl* parent);
  // Toggles the box, shows its bitmap, then reports the change with the box as sender.
  void Click(TObject* sender);
  // Changes the state without reporting it.
  void SetChecked(bool checked);
  bool GetChecked() const { return checked_; }
  void SetEnabled(bool enabled) override;

  // Called as handler(sender) after a click; assigned directly by the caller.
  TNotifyEvent OnChange;

 private:
  void ShowState() { SetResId(GetStateResId()); }

  bool checked_ = false;
  int checkedId_ = -1;
  int checkedDisabledId_ = -1;
  int uncheckedId_ = -1;
  int uncheckedDisabledId_ = -1;
};
