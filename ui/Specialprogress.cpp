/*
 * Paints a progress bar from a range, a position and two colours. The setters store a value and
 * invalidate the control, and Paint works everything out again from the fields. SetRange and
 * SetPosition keep minimum_ <= position_ <= maximum_, and both Percent and Paint rely on that.
 */
#include "ui/Specialprogress.h"

#include "ui/Gdiscope.h"

#include <algorithm>
#include <string>

TSpecialProgress::TSpecialProgress(TComponent* owner) : TControl(owner) {
  width_ = 150;
  height_ = 16;
}

// A maximum below the minimum is raised to it: SetRange(10, 5) gives the empty range 10..10, for
// which Percent is 0.
void TSpecialProgress::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = std::max(minimum, maximum);
  position_ = std::max(minimum_, std::min(position_, maximum_));
  Invalidate();
}

void TSpecialProgress::SetPosition(int position) {
  // Clamped before the comparison, so stepping on at the end of the range repaints nothing.
  position = std::max(minimum_, std::min(position, maximum_));
  if (position_ == position) return;
  position_ = position;
  Invalidate();
}

int TSpecialProgress::Percent() const {
  if (maximum_ <= minimum_) return 0;
  // Multiplied before dividing, in 64 bits so that a wide range cannot overflow the product. The
  // result is cut, not rounded: 3 of 7 gives 300 / 7 = 42, and 100 appears only at the maximum.
  return static_cast<int>(static_cast<long long>(position_ - minimum_) * 100 / (maximum_ - minimum_));
}

void TSpecialProgress::SetStartColor(TColor color) {
  if (startColor_ == color) return;
  startColor_ = color;
  Invalidate();
}

void TSpecialProgress::SetEndColor(TColor color) {
  if (endColor_ == color) return;
  endColor_ = color;
  Invalidate();
}

void TSpecialProgress::SetBorderStyle(TProgressBorderStyle style) {
  if (borderStyle_ == style) return;
  borderStyle_ = style;
  Invalidate();
}

void TSpecialProgress::SetShowPercent(bool show) {
  if (showPercent_ == show) return;
  showPercent_ = show;
  Invalidate();
}

void TSpecialProgress::Paint(HDC dc) {
  RECT inner = {0, 0, width_, height_};
  if (borderStyle_ == pbsSingle) {
    FrameRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&inner, -1, -1);
  }
  TGdiHandle<HBRUSH> back(CreateSolidBrush(ColorToRGB(Color())));
  FillRect(dc, &inner, back);
  const int barWidth = inner.right - inner.left;
  // With a border and the default width of 150, barWidth is 148, so 50 of 100 fills 74 pixels.
  const int done =
      maximum_ > minimum_
          ? static_cast<int>(static_cast<long long>(position_ - minimum_) * barWidth / (maximum_ - minimum_))
          : 0;
  if (done > 0 && inner.bottom > inner.top) {
    // The gradient spans the whole bar; the done part shows its left side.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, inner.left, inner.top, inner.left + done, inner.bottom);
    const COLORREF a = ColorToRGB(startColor_), b = ColorToRGB(endColor_);
    TRIVERTEX v[2] = {};
    v[0].x = inner.left;
    v[0].y = inner.top;
    // GDI wants 16-bit channels, so 255 becomes 0xFF00.
    v[0].Red = static_cast<COLOR16>(GetRValue(a) << 8);
    v[0].Green = static_cast<COLOR16>(GetGValue(a) << 8);
    v[0].Blue = static_cast<COLOR16>(GetBValue(a) << 8);
    v[1].x = inner.right;
    v[1].y = inner.bottom;
    v[1].Red = static_cast<COLOR16>(GetRValue(b) << 8);
    v[1].Green = static_cast<COLOR16>(GetGValue(b) << 8);
    v[1].Blue = static_cast<COLOR16>(GetBValue(b) << 8);
    GRADIENT_RECT rect = {0, 1};
    GradientFill(dc, v, 2, &rect, 1, GRADIENT_FILL_RECT_H);
    // Lifts the clip again; otherwise the percentage would be cut off at the done part.
    RestoreDC(dc, saved);
  }
  if (!showPercent_) return;
  const std::wstring text = std::to_wstring(Percent()) + L"%";
  TGdiSelection font(dc, Font()->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
