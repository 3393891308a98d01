// An image button with a third bitmap shown while the mouse is over it.
#pragma once

#include "common/Tclimagebutton.h"

class TclHotImageButton : public TclImageButton {
 public:
  // The caption's mouse enter and leave bound to MouseEnter and MouseLeave; not hovered.
  explicit TclHotImageButton(TComponent* owner);

  void SetBitmapIds(int normalId, int disabledId, int hoverId);
  void SetClickHandler(TNotifyEvent handler) override;
  // Hover (enabled and hovered), normal (enabled) or disabled bitmap; the caption covers
  // the whole button. The caption's colour and the inset are left alone.
  void UpdateLook() override;
  void MouseEnter(TObject* sender);
  void MouseLeave(TObject* sender);
  bool Hovered() const { return hover_; }

 private:
  bool hover_ = false;
  int hoverId_ = -1;
};
