/*
 * Shows a bitmap whose change event drives the control: PictureChanged fits the bounds when
 * auto-sized, then asks for a repaint.
 */
#include "ui/Image.h"

TImage::TImage(TComponent* owner) : TControl(owner) {
  width_ = height_ = 105;
  picture_.OnChange = TNotifyEvent(this, &TImage::PictureChanged);
}

// The handler is cut before picture_ is destroyed, so no late change event can reach a
// half-destroyed control.
TImage::~TImage() { picture_.OnChange = nullptr; }

void TImage::PictureChanged(TObject*) {
  AdjustSize();
  Invalidate();
}

void TImage::AdjustSize() {
  // An empty picture leaves the bounds alone, so clearing it does not shrink the control to
  // nothing.
  if (autoSize_ && !picture_.Empty()) SetBounds(left_, top_, picture_.Width(), picture_.Height());
}

void TImage::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  AdjustSize();
}

void TImage::SetStretch(bool stretch) {
  if (stretch_ == stretch) return;
  stretch_ = stretch;
  Invalidate();
}

void TImage::SetTransparent(bool transparent) {
  if (transparent_ == transparent) return;
  transparent_ = transparent;
  Invalidate();
}

void TImage::Paint(HDC dc) {
  if (picture_.Empty()) return;
  const RECT dest = stretch_ ? RECT{0, 0, width_, height_} : RECT{0, 0, picture_.Width(), picture_.Height()};
  picture_.Draw(dc, dest, transparent_);
}
