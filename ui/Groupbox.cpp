/*
 * Paints the box over the inherited background, first the etched frame and then the caption across
 * its top edge, both placed by the font's line height.
 */
#include "ui/Groupbox.h"

#include "ui/Gdiscope.h"

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
  width_ = 185;
  height_ = 105;
  SetParentColor(true);
}

TGroupBox::~TGroupBox() { DestroyContents(); }

void TGroupBox::SetCaption(const std::wstring& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  Invalidate();
}

int TGroupBox::CaptionHeight() const {
  TScreenDC dc;
  TGdiSelection font(dc, Font()->Handle());
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  return metrics.tmHeight;
}

void TGroupBox::PaintBackground(HDC dc, const RECT& clip) {
  TWinControl::PaintBackground(dc, clip);
  const int line = CaptionHeight();
  // The frame's top runs through the middle of the caption line: with a line height of 16 it
  // starts at y = 8.
  RECT frame = {0, line / 2, ClientWidth(), ClientHeight()};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (caption_.empty()) return;
  TGdiSelection font(dc, Font()->Handle());
  RECT text = {8, 0, ClientWidth() - 8, line};
  // The caption stands on a gap of the frame, in the box's colour.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, ColorToRGB(Color()));
  SetTextColor(dc, ColorToRGB(Enabled() ? Font()->Color() : clGrayText));
  // DT_NOPREFIX draws an ampersand in the caption as it stands instead of underlining the next
  // letter.
  DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}
