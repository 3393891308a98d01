// A progress bar painted by its parent: the done part shows a horizontal gradient from
// the start colour at the left edge to the end colour at the right edge of the whole
// bar (the same colours for a solid bar), the rest the control's colour, optionally
// inside a single black border, with the percentage ("42%") centred over it in the
// control's font.
#pragma once

#include "ui/Control.h"

enum TProgressBorderStyle { pbsNone, pbsSingle };

class TSpecialProgress : public TControl {
 public:
  explicit TSpecialProgress(TComponent* owner);

  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  void SetRange(int minimum, int maximum);
  int Position() const { return position_; }
  void SetPosition(int position);
  int Step() const { return step_; }
  void SetStep(int step) { step_ = step; }
  void StepIt() { SetPosition(position_ + step_); }
  // The done part in whole percent.
  int Percent() const;

  TColor StartColor() const { return startColor_; }
  void SetStartColor(TColor color);
  TColor EndColor() const { return endColor_; }
  void SetEndColor(TColor color);
  TProgressBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TProgressBorderStyle style);
  // The percentage is written over the bar.
  bool ShowPercent() const { return showPercent_; }
  void SetShowPercent(bool show);

 protected:
  void Paint(HDC dc) override;

 private:
  int minimum_ = 0, maximum_ = 100, position_ = 0, step_ = 1;
  TColor startColor_ = clWhite, endColor_ = clBlack;
  TProgressBorderStyle borderStyle_ = pbsNone;
  bool showPercent_ = true;
};
