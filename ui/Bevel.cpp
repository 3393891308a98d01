#include "ui/Bevel.h"

#include <utility>

#include "ui/Gdiscope.h"

TBevel::TBevel(TComponent* owner) : TControl(owner) { width_ = height_ = 50; }

void TBevel::SetShape(TBevelShape shape) {
  if (shape_ == shape) return;
  shape_ = shape;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle style) {
  if (style_ == style) return;
  style_ = style;
  Invalidate();
}

namespace {

void Line(HDC dc, COLORREF colour, int x1, int y1, int x2, int y2) {
  TGdiHandle<HPEN> pen(CreatePen(PS_SOLID, 1, colour));
  TGdiSelection selected(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// The top and left edges in the first colour, the right and bottom edges in the second;
// the corners of the right and bottom edges are included.
void BevelRect(HDC dc, COLORREF first, COLORREF second, int left, int top, int right, int bottom) {
  Line(dc, first, left, bottom, left, top);
  Line(dc, first, left, top, right, top);
  Line(dc, second, right, top, right, bottom);
  Line(dc, second, right, bottom, left - 1, bottom);
}

}  // namespace

void TBevel::Paint(HDC dc) {
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  if (style_ == bsRaised) std::swap(shadow, highlight);
  const int w = width_, h = height_;
  switch (shape_) {
    case bsBox:
      BevelRect(dc, shadow, highlight, 0, 0, w - 1, h - 1);
      break;
    case bsFrame:
      // An etched frame: a highlight frame one pixel in, a shadow frame over it.
      BevelRect(dc, highlight, highlight, 1, 1, w - 1, h - 1);
      BevelRect(dc, shadow, shadow, 0, 0, w - 2, h - 2);
      break;
    case bsTopLine:
      Line(dc, shadow, 0, 0, w, 0);
      Line(dc, highlight, 0, 1, w, 1);
      break;
    case bsBottomLine:
      Line(dc, shadow, 0, h - 2, w, h - 2);
      Line(dc, highlight, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      Line(dc, shadow, 0, 0, 0, h);
      Line(dc, highlight, 1, 0, 1, h);
      break;
    case bsRightLine:
      Line(dc, shadow, w - 2, 0, w - 2, h);
      Line(dc, highlight, w - 1, 0, w - 1, h);
      break;
    case bsSpacer:
      break;
  }
}
