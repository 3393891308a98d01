// A background that runs vertically from one colour at the top to another at the
// bottom. Disabled, it lets the mouse through to what lies beneath.
#pragma once

#include "ui/Control.h"

class TGradient : public TControl {
 public:
  explicit TGradient(TComponent* owner);

  TColor StartColor() const { return startColor_; }
  void SetStartColor(TColor color);
  TColor EndColor() const { return endColor_; }
  void SetEndColor(TColor color);

 protected:
  void Paint(HDC dc) override;

 private:
  TColor startColor_ = clBlue;
  TColor endColor_ = clBlack;
};
