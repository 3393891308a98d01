// The system's radio button (a BUTTON window) with a UTF-16 caption. Checking one, by
// the user or in code, unchecks the other radio buttons of the same parent. A click by
// the user on an unchecked button (or an arrow key that moves to it) checks it and runs
// OnClick; checking it in code runs nothing. Only the checked button of a parent is a
// tab stop. Its background is its parent's colour.
#pragma once

#include "ui/Buttoncontrol.h"

class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* owner);

  void SetChecked(bool checked);

 protected:
  bool Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  void TurnSiblingsOff();
};
