/*
 * Measures and paints a block of text with DrawTextW. Setters do nothing for an unchanged value;
 * those that can change the text's extent go through AdjustSize, which measures with TextExtent
 * and hands the result to SetBounds, while those that only change the look just invalidate.
 * Measuring and painting take their flags from TextFlags and wrap under the same conditions, so a
 * line breaks in the painted text where it was counted in the size.
 */
#include "ui/Label.h"

#include "ui/Gdiscope.h"
#include "ui/Wincontrol.h"

TLabel::TLabel(TComponent* owner) : TControl(owner) {
  width_ = 65;
  height_ = 17;
  AdjustSize();
}

void TLabel::SetCaption(const std::wstring& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  AdjustSize();
  Invalidate();
}

void TLabel::SetAutoSize(bool autoSize) {
  if (autoSize_ == autoSize) return;
  autoSize_ = autoSize;
  AdjustSize();
}

void TLabel::SetTransparent(bool transparent) {
  if (transparent_ == transparent) return;
  transparent_ = transparent;
  Invalidate();
}

void TLabel::SetWordWrap(bool wordWrap) {
  if (wordWrap_ == wordWrap) return;
  wordWrap_ = wordWrap;
  AdjustSize();
  Invalidate();
}

void TLabel::SetAlignment(TAlignment alignment) {
  if (alignment_ == alignment) return;
  alignment_ = alignment;
  Invalidate();
}

void TLabel::SetLayout(TTextLayout layout) {
  if (layout_ == layout) return;
  layout_ = layout;
  Invalidate();
}

void TLabel::SetMaxWidth(int width) {
  if (maxWidth_ == width) return;
  maxWidth_ = width;
  AdjustSize();
  Invalidate();
}

void TLabel::FontChanged() {
  AdjustSize();
  Invalidate();
}

UINT TLabel::TextFlags(bool wrap) const {
  // DT_EDITCONTROL breaks a word that is longer than a whole line (a long path).
  return DT_EXPANDTABS | DT_NOPREFIX | (wrap ? DT_WORDBREAK | DT_EDITCONTROL : 0);
}

SIZE TLabel::TextExtent(int wrapWidth) const {
  // An empty text still takes the height of a line.
  const std::wstring text = caption_.empty() ? L" " : caption_;
  TScreenDC dc;
  // Locals are destroyed in reverse order, so the font selection ends while the device context
  // still exists.
  TGdiSelection font(dc, Font()->Handle());
  RECT r = {0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | TextFlags(wrapWidth > 0));
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void TLabel::AdjustSize() {
  if (!autoSize_) return;
  // Lines wrap at the maximum width, or else, with word wrap, at the present width.
  int wrap = 0;
  if (maxWidth_ > 0) {
    wrap = maxWidth_;
  } else if (wordWrap_) {
    // TextExtent reads 0 as "no wrapping", so a label without width wraps at 1 instead.
    wrap = width_ > 0 ? width_ : 1;
  }
  SIZE s = TextExtent(wrap);
  if (maxWidth_ > 0 && s.cx > maxWidth_) s.cx = maxWidth_;
  int left = left_;
  // Keeps the right edge in place: with left 10, width 65 and a new width of 40, left becomes 35
  // and the edge stays at 75.
  if (alignment_ == taRightJustify) left += width_ - s.cx;
  SetBounds(left, top_, s.cx, s.cy);
}

void TLabel::Paint(HDC dc) {
  RECT r = {0, 0, width_, height_};
  if (!transparent_) {
    TGdiHandle<HBRUSH> brush(CreateSolidBrush(ColorToRGB(Color())));
    FillRect(dc, &r, brush);
  }
  const std::wstring& text = caption_;
  if (text.empty()) return;
  SelectObject(dc, Font()->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Enabled() ? Font()->Color() : clGrayText));
  UINT flags = TextFlags(Wraps());
  if (alignment_ == taCenter) flags |= DT_CENTER;
  if (alignment_ == taRightJustify) flags |= DT_RIGHT;
  if (layout_ != tlTop) {
    RECT calc = r;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &calc, flags | DT_CALCRECT);
    const int free = height_ - (calc.bottom - calc.top);
    // With height 50 and text 17 high, free is 33: centred text starts at 16, bottom text at 33.
    // Text taller than the label gives a negative offset, so at the bottom its last lines stay in
    // view.
    r.top += layout_ == tlCenter ? free / 2 : free;
  }
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
}
