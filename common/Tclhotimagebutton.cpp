/*
 * Adds a hover bitmap to the image button by following the mouse over the caption label, which
 * lies above the image. Entering and leaving set hover_ and then refresh through UpdateLook.
 */
#include "common/Tclhotimagebutton.h"

TclHotImageButton::TclHotImageButton(TComponent* owner) : TclImageButton(owner) {
  caption_->OnMouseEnter = TNotifyEvent(this, &TclHotImageButton::MouseEnter);
  caption_->OnMouseLeave = TNotifyEvent(this, &TclHotImageButton::MouseLeave);
}

void TclHotImageButton::SetBitmapIds(int normalId, int disabledId, int hoverId) {
  TclImageButton::SetBitmapIds(normalId, disabledId);
  // Only stored; the picture changes at the next UpdateLook.
  hoverId_ = hoverId;
}

void TclHotImageButton::SetClickHandler(TNotifyEvent handler) { TclImageButton::SetClickHandler(handler); }

void TclHotImageButton::UpdateLook() {
  // A disabled button ignores hover_ without clearing it.
  if (Enabled()) {
    SetResId(hover_ ? hoverId_ : normalId_);
  } else {
    SetResId(disabledId_);
  }
  if (!caption_) return;
  caption_->SetCursor(Enabled() ? crHandPoint : crDefault);
  caption_->SetHeight(Height());
  caption_->SetWidth(Width());
}

void TclHotImageButton::MouseEnter(TObject*) {
  hover_ = true;
  UpdateLook();
}

void TclHotImageButton::MouseLeave(TObject*) {
  hover_ = false;
  UpdateLook();
}
