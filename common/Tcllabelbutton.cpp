/*
 * Makes a push button of a label and a separate frame shape that holds the outer rectangle. The
 * position and size setters place the frame, then fit the label inside it by the pen width; the
 * getters read the frame. Hover and enable changes end in UpdateColors, which gives both parts one
 * colour. If the frame is destroyed first, Notification clears frame_ and the methods work on the
 * label alone.
 */
#include "common/Tcllabelbutton.h"

#include "ui/Wincontrol.h"

TclLabelButton::TclLabelButton(TComponent* owner) : TLabel(owner) {
  SetAutoSize(false);
  SetTransparent(false);
  SetCursor(crHandPoint);
  SetAlignment(taCenter);
  SetLayout(tlCenter);
  SetColor(clWhite);
  frame_ = new TShape(owner);
  frame_->SetBrushStyle(bsClear);
  frame_->SetPenWidth(1);
  frame_->SetPenColor(clBlack);
  FreeNotification(frame_);
  OnMouseEnter = TNotifyEvent(this, &TclLabelButton::MouseEnter);
  OnMouseLeave = TNotifyEvent(this, &TclLabelButton::MouseLeave);
  UpdateColors();
}

TclLabelButton::~TclLabelButton() {
  if (TShape* frame = frame_) {
    // The pointer is cleared and the notice cancelled before the delete, so that nothing called
    // during it finds the old frame through this label.
    frame_ = nullptr;
    RemoveFreeNotification(frame);
    frame->SetParent(nullptr);
    delete frame;
  }
}

void TclLabelButton::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == frame_) frame_ = nullptr;
}

void TclLabelButton::SetButtonTop(int y) {
  if (frame_) frame_->SetTop(y);
  SetTop(y + (frame_ ? frame_->PenWidth() : 0));
}

void TclLabelButton::SetButtonLeft(int x) {
  if (frame_) frame_->SetLeft(x);
  SetLeft(x + (frame_ ? frame_->PenWidth() : 0));
}

void TclLabelButton::SetButtonHeight(int h) {
  if (frame_) frame_->SetHeight(h);
  // The pen width counts on both edges: a button 24 high with a 1-pixel pen holds a label 22 high.
  SetHeight(h - 2 * (frame_ ? frame_->PenWidth() : 0));
}

void TclLabelButton::SetButtonWidth(int w) {
  if (frame_) frame_->SetWidth(w);
  SetWidth(w - 2 * (frame_ ? frame_->PenWidth() : 0));
}

int TclLabelButton::GetButtonTop() const { return frame_ ? frame_->Top() : Top(); }
int TclLabelButton::GetButtonLeft() const { return frame_ ? frame_->Left() : Left(); }
int TclLabelButton::GetButtonHeight() const { return frame_ ? frame_->Height() : Height(); }
int TclLabelButton::GetButtonWidth() const { return frame_ ? frame_->Width() : Width(); }

void TclLabelButton::SetButtonParent(TWinControl* parent) {
  SetParent(parent);
  if (frame_) frame_->SetParent(parent);
  if (!parent) return;
  if (frame_) frame_->BringToFront();
  // The label is raised after the frame so that it lies on top and gets the mouse.
  BringToFront();
}

void TclLabelButton::SetButtonAnchors(TAnchors anchors) {
  SetAnchors(anchors);
  if (frame_) frame_->SetAnchors(anchors);
}

void TclLabelButton::SetButtonVisible(bool visible) {
  SetVisible(visible);
  if (frame_) frame_->SetVisible(visible);
}

bool TclLabelButton::IsButtonVisible() const { return frame_ ? frame_->Visible() : Visible(); }

void TclLabelButton::SetButtonEnabled(bool enabled) {
  SetEnabled(enabled);
  UpdateColors();
}

void TclLabelButton::UpdateColors() {
  // Disabled wins over hover; hot_ is kept, so a button enabled again under the mouse takes the
  // hover colour at once.
  const TColor colour = !Enabled() ? clGray : hot_ ? hotColor_ : clBlack;
  if (frame_) frame_->SetPenColor(colour);
  Font()->SetColor(colour);
}

void TclLabelButton::MouseEnter(TObject*) {
  hot_ = true;
  UpdateColors();
}

void TclLabelButton::MouseLeave(TObject*) {
  hot_ = false;
  UpdateColors();
}
