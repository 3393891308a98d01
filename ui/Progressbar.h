// The system's progress bar (themed where the system has themes): a position between
// Min and Max in a bar colour of the caller's choice, moved by StepIt.
#pragma once

#include "ui/Wincontrol.h"

class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* owner);

  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Position() const { return position_; }
  void SetPosition(int position);
  int Step() const { return step_; }
  void SetStep(int step) { step_ = step; }
  void StepIt() { SetPosition(position_ + step_); }
  // The bar's colour; clDefault leaves the system's.
  TColor BarColor() const { return barColor_; }
  void SetBarColor(TColor color);

  static constexpr TColor clDefault = 0x20000000u;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;

 private:
  int min_ = 0, max_ = 100, position_ = 0, step_ = 10;
  TColor barColor_ = clDefault;
};
