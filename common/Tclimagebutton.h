// A button that is a bitmap of the program (its text is part of the picture) with an
// empty, transparent UTF-16 label laid over it that takes the clicks, the mouse cursor
// and the hint. It shows its normal bitmap while enabled and its disabled bitmap
// otherwise; a click calls the click closure with the button as sender, only while the
// button is enabled.
#pragma once

#include <string>

#include "common/Tclresimage.h"
#include "ui/Closure.h"
#include "ui/Label.h"

class TWinControl;

class TclImageButton : public TclResImage {
 public:
  explicit TclImageButton(TComponent* owner);

  void SetBitmapIds(int normalId, int disabledId);
  virtual void SetClickHandler(TNotifyEvent handler);
  virtual void Click(TObject* sender);
  virtual void UpdateLook();

  // Sets the parent of image and caption; with a parent, refreshes the look and brings
  // the image, then the caption, to the front.
  void SetParentControl(TWinControl* parent);
  // The caption keeps the inset from every edge of the image.
  void SetTop(int y);
  void SetLeft(int x);
  int GetTop() const { return Top(); }
  int GetLeft() const { return Left(); }
  int GetHeight() const { return Height(); }
  int GetWidth() const { return Width(); }
  bool IsButtonEnabled() const { return Enabled(); }
  // The caption's hint, shown over the whole button.
  void SetHint(const std::wstring& text);
  void SetInset(int inset) { inset_ = inset; }
  TLabel* CaptionLabel() const { return caption_; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

  TLabel* caption_ = nullptr;
  TNotifyEvent click_;
  int normalId_ = -1;
  int disabledId_ = -1;
  TColor enabledColor_ = clBlack;
  TColor disabledColor_ = clWhite;
  int inset_ = 0;
};

// Enables or disables the button and refreshes its look.
void SetButtonEnabled(TclImageButton* button, bool enabled);
// Shows or hides image and caption together.
void SetButtonVisible(TclImageButton* button, bool visible);
