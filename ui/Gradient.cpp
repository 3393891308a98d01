/*
 * Blends two colours down the control in one GradientFill call; the setters ask for a repaint only
 * when a colour really changes.
 */
#include "ui/Gradient.h"

TGradient::TGradient(TComponent* owner) : TControl(owner) { width_ = height_ = 100; }

void TGradient::SetStartColor(TColor color) {
  if (startColor_ == color) return;
  startColor_ = color;
  Invalidate();
}

void TGradient::SetEndColor(TColor color) {
  if (endColor_ == color) return;
  endColor_ = color;
  Invalidate();
}

void TGradient::Paint(HDC dc) {
  const COLORREF a = ColorToRGB(startColor_), b = ColorToRGB(endColor_);
  TRIVERTEX v[2] = {};
  v[0].x = 0;
  v[0].y = 0;
  // GradientFill takes 16-bit channels, so each 8-bit value moves to the high byte: 255 becomes
  // 0xFF00.
  v[0].Red = static_cast<COLOR16>(GetRValue(a) << 8);
  v[0].Green = static_cast<COLOR16>(GetGValue(a) << 8);
  v[0].Blue = static_cast<COLOR16>(GetBValue(a) << 8);
  v[1].x = width_;
  v[1].y = height_;
  v[1].Red = static_cast<COLOR16>(GetRValue(b) << 8);
  v[1].Green = static_cast<COLOR16>(GetGValue(b) << 8);
  v[1].Blue = static_cast<COLOR16>(GetBValue(b) << 8);
  // Indices into v: the upper-left corner, then the lower-right.
  GRADIENT_RECT rect = {0, 1};
  GradientFill(dc, v, 2, &rect, 1, GRADIENT_FILL_RECT_V);
}
