/*
 * Holds the state of a control and passes its changes on to the parent, which does the repainting
 * and works out anew which control the mouse is over. Setters return early or store the value,
 * then invalidate; without a parent the repaint requests do nothing. Font changes come back
 * through the font's OnChange, whether the font was set directly or copied from the parent.
 */
#include "ui/Control.h"

#include "ui/Wincontrol.h"

TControl::TControl(TComponent* owner) : TComponent(owner) {
  font_.OnChange = TNotifyEvent(this, &TControl::OwnFontChanged);
}

TControl::~TControl() {
  font_.OnChange = nullptr;
  if (parent_) parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent_) {
    Invalidate();
    parent_->RemoveControl(this);
  }
  if (parent) {
    parent->InsertControl(this);
    CopyParentFont();
    Invalidate();
    parent->UpdateHover();
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // Repaints the old rectangle while the fields still hold it; the call after the assignments
  // covers the new one.
  Invalidate();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Invalidate();
  if (parent_) parent_->UpdateHover();
}

void TControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  if (parent_) {
    // Asks the parent directly, since Invalidate does nothing once visible_ is false.
    parent_->InvalidateRect(BoundsRect());
    parent_->UpdateHover();
  }
}

void TControl::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Invalidate();
}

TColor TControl::Color() const { return parentColor_ && parent_ ? parent_->Color() : color_; }

void TControl::SetColor(TColor color) {
  parentColor_ = false;
  if (color_ == color) return;
  color_ = color;
  Invalidate();
}

void TControl::SetParentColor(bool parentColor) {
  parentColor_ = parentColor;
  Invalidate();
}

void TControl::SetParentFont(bool parentFont) {
  parentFont_ = parentFont;
  if (parentFont_) CopyParentFont();
}

void TControl::CopyParentFont() {
  if (!parentFont_ || !parent_) return;
  // Assign runs OwnFontChanged before it returns. The flag marks that change as a copy; without it
  // the first copied font would switch parentFont_ off and the control would stop following its
  // parent.
  copyingFont_ = true;
  font_.Assign(*parent_->Font());
  copyingFont_ = false;
}

void TControl::OwnFontChanged(TObject*) {
  if (!copyingFont_) parentFont_ = false;
  FontChanged();
}

void TControl::BringToFront() {
  if (parent_) parent_->MoveControl(this, true);
}

void TControl::SendToBack() {
  if (parent_) parent_->MoveControl(this, false);
}

void TControl::Invalidate() {
  if (parent_ && visible_) parent_->InvalidateRect(BoundsRect());
}

void TControl::DoMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  OnMouseDown(this, button, shift, x, y);
}
void TControl::DoMouseMove(TShiftState shift, int x, int y) { OnMouseMove(this, shift, x, y); }
void TControl::DoMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  OnMouseUp(this, button, shift, x, y);
}
void TControl::DoClick() { OnClick(this); }
void TControl::DoMouseEnter() { OnMouseEnter(this); }
void TControl::DoMouseLeave() { OnMouseLeave(this); }
