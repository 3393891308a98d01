// An image check box with a UTF-16 caption to its right. Only the box toggles; the
// caption does not react to clicks.
#pragma once

#include <string>

#include "common/Tclimagecheckbox.h"
#include "ui/Label.h"

class TclCaptionCheckBox : public TclImageCheckBox {
 public:
  // The box, plus a transparent, auto-sized caption label of the same owner.
  explicit TclCaptionCheckBox(TComponent* owner);

  // The box's parent operation, then the caption's parent.
  void SetBoxParent(TWinControl* parent);
  // The caption stands 4 pixels lower than the box...
  void SetBoxTop(int y);
  int GetBoxTop() const { return Top(); }
  // ...and 8 pixels right of it.
  void SetBoxLeft(int x);
  int GetBoxLeft() const { return Left(); }
  // Box, gap and caption.
  int GetBoxWidth() const;
  void SetBoxVisible(bool visible);
  TFont* GetCaptionFont();
  void SetCaption(const std::wstring& text);
  TLabel* CaptionLabel() const { return caption_; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TLabel* caption_ = nullptr;
};
