#include "ui/Shape.h"

TShape::TShape(TComponent* owner) : TControl(owner) { width_ = height_ = 65; }

void TShape::SetPenColor(TColor color) {
  if (penColor_ == color) return;
  penColor_ = color;
  Invalidate();
}

void TShape::SetPenWidth(int width) {
  if (penWidth_ == width) return;
  penWidth_ = width;
  Invalidate();
}

void TShape::SetBrushColor(TColor color) {
  if (brushColor_ == color) return;
  brushColor_ = color;
  Invalidate();
}

void TShape::SetBrushStyle(TBrushStyle style) {
  if (brushStyle_ == style) return;
  brushStyle_ = style;
  Invalidate();
}

void TShape::Paint(HDC dc) {
  HPEN pen = penWidth_ > 0 ? CreatePen(PS_SOLID | PS_INSIDEFRAME, penWidth_, ColorToRGB(penColor_))
                           : static_cast<HPEN>(GetStockObject(NULL_PEN));
  HBRUSH brush = brushStyle_ == bsClear ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                        : CreateSolidBrush(ColorToRGB(brushColor_));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  // The outline lies inside the control: the pen's width inward from every edge.
  Rectangle(dc, 0, 0, width_, height_);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  if (penWidth_ > 0) DeleteObject(pen);
  if (brushStyle_ != bsClear) DeleteObject(brush);
}
