/*
 * Builds a button from an image and a label laid over it, and sends clicks on either through the
 * virtual Click to one stored closure. Bitmap ids are only stored; UpdateLook applies them, and
 * SetParentControl runs it when given a parent. SetTop, SetLeft and UpdateLook read the inset, so
 * set it before calling them.
 */
#include "common/Tclimagebutton.h"

#include "ui/Wincontrol.h"

TclImageButton::TclImageButton(TComponent* owner) : TclResImage(owner) {
  caption_ = new TLabel(owner);
  caption_->SetTransparent(true);
  caption_->SetCursor(crHandPoint);
  caption_->SetShowHint(true);
  // UpdateLook sets the label's size from the image, so the label must not size itself to its
  // empty text.
  caption_->SetAutoSize(false);
  caption_->SetAlignment(taCenter);
  caption_->SetLayout(tlCenter);
  FreeNotification(caption_);
  // Clicks on the image and on the caption behave alike (through the virtual Click).
  OnClick = TNotifyEvent(this, &TclImageButton::Click);
  caption_->OnClick = TNotifyEvent(this, &TclImageButton::Click);
}

void TclImageButton::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == caption_) caption_ = nullptr;
}

void TclImageButton::SetBitmapIds(int normalId, int disabledId) {
  normalId_ = normalId;
  disabledId_ = disabledId;
}

void TclImageButton::SetClickHandler(TNotifyEvent handler) { click_ = handler; }

void TclImageButton::Click(TObject*) {
  // Tested here because SetButtonEnabled disables the image only, and the label still passes its
  // clicks on.
  if (click_.Assigned() && Enabled()) click_(this);
}

void TclImageButton::UpdateLook() {
  // The bitmap comes first because the image takes its size: 100 by 30 with inset 2 gives a
  // caption of 96 by 26.
  SetResId(Enabled() ? normalId_ : disabledId_);
  if (!caption_) return;
  caption_->Font()->SetColor(Enabled() ? enabledColor_ : disabledColor_);
  caption_->SetCursor(Enabled() ? crHandPoint : crDefault);
  caption_->SetHeight(Height() - 2 * inset_);
  caption_->SetWidth(Width() - 2 * inset_);
}

void TclImageButton::SetParentControl(TWinControl* parent) {
  SetParent(parent);
  if (caption_) caption_->SetParent(parent);
  if (!parent) return;
  UpdateLook();
  BringToFront();
  // Raised last, so that the label lies above the image and gets the mouse.
  if (caption_) caption_->BringToFront();
}

void TclImageButton::SetTop(int y) {
  TControl::SetTop(y);
  if (caption_) caption_->SetTop(y + inset_);
}

void TclImageButton::SetLeft(int x) {
  TControl::SetLeft(x);
  if (caption_) caption_->SetLeft(x + inset_);
}

void TclImageButton::SetHint(const std::wstring& text) {
  if (caption_) caption_->SetHint(text);
}

void SetButtonEnabled(TclImageButton* button, bool enabled) {
  if (!button) return;
  button->SetEnabled(enabled);
  button->UpdateLook();
}

void SetButtonVisible(TclImageButton* button, bool visible) {
  if (!button) return;
  button->SetVisible(visible);
  if (button->CaptionLabel()) button->CaptionLabel()->SetVisible(visible);
}
