/*
 * Keeps an image check box and a separate caption label together: parent, position and visibility
 * go to the image first, then to the label while it exists.
 */
#include "common/Tclcaptioncheckbox.h"

#include "ui/Wincontrol.h"

TclCaptionCheckBox::TclCaptionCheckBox(TComponent* owner) : TclImageCheckBox(owner) {
  caption_ = new TLabel(owner);
  caption_->SetTransparent(true);
  // The label belongs to owner, not to this box, so it can be destroyed first; Notification then
  // clears the pointer.
  FreeNotification(caption_);
}

void TclCaptionCheckBox::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == caption_) caption_ = nullptr;
}

void TclCaptionCheckBox::SetBoxParent(TWinControl* parent) {
  TclImageCheckBox::SetBoxParent(parent);
  if (caption_) caption_->SetParent(parent);
}

void TclCaptionCheckBox::SetBoxTop(int y) {
  SetTop(y);
  if (caption_) caption_->SetTop(y + 4);
}

void TclCaptionCheckBox::SetBoxLeft(int x) {
  SetLeft(x);
  // Uses the box's present width, so set its bitmap first: x 10 and width 16 put the caption at
  // 34.
  if (caption_) caption_->SetLeft(x + Width() + 8);
}

int TclCaptionCheckBox::GetBoxWidth() const { return (caption_ ? caption_->Width() : 0) + Width() + 8; }

void TclCaptionCheckBox::SetBoxVisible(bool visible) {
  SetVisible(visible);
  if (caption_) caption_->SetVisible(visible);
}

TFont* TclCaptionCheckBox::GetCaptionFont() { return caption_ ? caption_->Font() : Font(); }

void TclCaptionCheckBox::SetCaption(const std::wstring& text) {
  if (caption_) caption_->SetCaption(text);
}
