#include "ui/Shape.h"

#include "ui/Gdiscope.h"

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
  // No pen or a clear brush is a stock object, which is not deleted.
  TGdiHandle<HPEN> pen(penWidth_ > 0 ? CreatePen(PS_SOLID | PS_INSIDEFRAME, penWidth_, ColorToRGB(penColor_))
                                     : nullptr);
  TGdiHandle<HBRUSH> brush(brushStyle_ == bsClear ? nullptr : CreateSolidBrush(ColorToRGB(brushColor_)));
  TGdiSelection selectedPen(dc, pen ? pen.Get() : GetStockObject(NULL_PEN));
  TGdiSelection selectedBrush(dc, brush ? brush.Get() : GetStockObject(NULL_BRUSH));
  // The outline lies inside the control: the pen's width inward from every edge.
  Rectangle(dc, 0, 0, width_, height_);
}
