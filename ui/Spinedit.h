// An edit control for a whole number with up and down arrows at its right edge: the
// arrows and the Up and Down keys add or take away Increment, staying within MinValue
// and MaxValue; only digits can be typed. Value reads the number from the text, clamped
// to the range (the minimum for a text that is no number).
#pragma once

#include "ui/Edit.h"

class TSpinEdit : public TCustomEdit {
 public:
  explicit TSpinEdit(TComponent* owner);

  int MinValue() const { return minValue_; }
  int MaxValue() const { return maxValue_; }
  void SetRange(int minValue, int maxValue);
  int Increment() const { return increment_; }
  void SetIncrement(int increment) { increment_ = increment; }
  int Value() const;
  void SetValue(int value);

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  int Clamp(int value) const;
  void PlaceArrows();

  int minValue_ = 0, maxValue_ = 100, increment_ = 1;
  HWND arrows_ = nullptr;
};
