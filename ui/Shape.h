// A rectangle drawn with a pen and a brush; with a clear brush only its outline shows
// (the frame of a window or a button).
#pragma once

#include "ui/Control.h"

enum TBrushStyle { bsSolid, bsClear };

class TShape : public TControl {
 public:
  explicit TShape(TComponent* owner);

  TColor PenColor() const { return penColor_; }
  void SetPenColor(TColor color);
  int PenWidth() const { return penWidth_; }
  void SetPenWidth(int width);
  TColor BrushColor() const { return brushColor_; }
  void SetBrushColor(TColor color);
  TBrushStyle BrushStyle() const { return brushStyle_; }
  void SetBrushStyle(TBrushStyle style);

 protected:
  void Paint(HDC dc) override;

 private:
  TColor penColor_ = clBlack;
  int penWidth_ = 1;
  TColor brushColor_ = clWhite;
  TBrushStyle brushStyle_ = bsSolid;
};
