// A control: a rectangle on a parent window control. This base class is windowless: its
// parent paints it (Paint, in z-order) and hands it the mouse input that falls on it.
// Destroying a control takes it off its parent (and its owner, as every component).
#pragma once

#include <windows.h>

#include <string>

#include "ui/Closure.h"
#include "ui/Component.h"
#include "ui/Font.h"
#include "ui/Types.h"

class TWinControl;

using TMouseEvent = Closure<void(TObject*, TMouseButton, TShiftState, int, int)>;
using TMouseMoveEvent = Closure<void(TObject*, TShiftState, int, int)>;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  // Puts the control on top of the new parent's controls; null takes it off.
  virtual void SetParent(TWinControl* parent);

  // Position in the parent's client area (a top-level window: on the screen) and size.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
  virtual void SetBounds(int left, int top, int width, int height);
  RECT BoundsRect() const { return RECT{left_, top_, left_ + width_, top_ + height_}; }
  virtual int ClientWidth() const { return width_; }
  virtual int ClientHeight() const { return height_; }

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // A disabled control gets no clicks and no mouse buttons (they go to what lies
  // beneath); it still learns when the mouse enters and leaves it.
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors anchors) { anchors_ = anchors; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor) { cursor_ = cursor; }
  const std::wstring& Hint() const { return hint_; }
  void SetHint(const std::wstring& hint) { hint_ = hint; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show) { showHint_ = show; }
  // A control takes its parent's colour until its own is set (windowed controls: while
  // ParentColor is on, which they set themselves where the class library does).
  TColor Color() const;
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool parentColor);

  // The control's font. It follows the parent's font until it is changed itself.
  TFont* Font() { return &font_; }
  const TFont* Font() const { return &font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parentFont);

  // Top or bottom of the parent's z-order (painting and mouse input follow it).
  virtual void BringToFront();
  virtual void SendToBack();
  // Asks the parent to repaint the control's rectangle.
  virtual void Invalidate();
  // Whether the control is a window of its own (not painted by its parent).
  virtual bool IsWindowed() const { return false; }

  // Acts as a click by the user would (the default and cancel buttons of a form).
  void Click() { DoClick(); }

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  // Draws the control: the origin is its top-left corner and drawing is clipped to it.
  virtual void Paint(HDC dc) {}
  // Mouse input, in the control's own coordinates; each fires its event.
  virtual void DoMouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void DoMouseMove(TShiftState shift, int x, int y);
  virtual void DoMouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void DoClick();
  virtual void DoMouseEnter();
  virtual void DoMouseLeave();
  // The font changed (its own or the parent's that it follows).
  virtual void FontChanged() { Invalidate(); }
  // Takes the parent's font when it follows it.
  void CopyParentFont();

  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;

 private:
  friend class TWinControl;
  void OwnFontChanged(TObject*);

  TWinControl* parent_ = nullptr;
  bool enabled_ = true;
  TAnchors anchors_ = akLeft | akTop;
  TCursor cursor_ = crDefault;
  std::wstring hint_;
  bool showHint_ = false;
  TColor color_ = clBtnFace;
  bool parentColor_ = true;
  TFont font_;
  bool parentFont_ = true;
  bool copyingFont_ = false;
};
