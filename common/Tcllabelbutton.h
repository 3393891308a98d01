// A UTF-16 label that acts as a push button inside a 1-pixel frame: centred text on
// white, hand-point cursor, frame and text black, purple while the mouse is over it and
// grey while disabled. The caller binds the label's OnClick.
#pragma once

#include "ui/Label.h"
#include "ui/Shape.h"

class TWinControl;

class TclLabelButton : public TLabel {
 public:
  explicit TclLabelButton(TComponent* owner);
  ~TclLabelButton() override;

  // The frame holds the button's outer rectangle; the label sits inside it, inset by the
  // pen width on every side.
  void SetButtonTop(int y);
  void SetButtonLeft(int x);
  void SetButtonHeight(int h);
  void SetButtonWidth(int w);
  int GetButtonTop() const;
  int GetButtonLeft() const;
  int GetButtonHeight() const;
  int GetButtonWidth() const;

  void SetButtonParent(TWinControl* parent);
  void SetButtonAnchors(TAnchors anchors);
  void SetButtonVisible(bool visible);
  bool IsButtonVisible() const;
  void SetButtonEnabled(bool enabled);
  void UpdateColors();

  void MouseEnter(TObject* sender);
  void MouseLeave(TObject* sender);

  TShape* Frame() const { return frame_; }
  bool Hot() const { return hot_; }
  TColor HotColor() const { return hotColor_; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TShape* frame_ = nullptr;
  bool hot_ = false;
  TColor hotColor_ = clPurple;
};
