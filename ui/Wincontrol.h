// A control with a window of its own. It paints its windowless controls in z-order over
// its background colour (double-buffered) and routes the mouse to them: buttons and
// moves go to the topmost enabled control under the mouse, which keeps the mouse
// (capture) from a button press until the last button is released; a left press and
// release on the same control is its click; enter and leave follow the topmost control
// under the mouse, disabled or not; the cursor and the hint are that control's.
// Controls anchored to the right or bottom edge follow those edges when the client
// area changes size.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/Control.h"

struct TCreateParams {
  const wchar_t* className;
  DWORD style;
  DWORD exStyle;
  HWND parent;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // The window, made on first use.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int i) const { return controls_[i]; }
  // The topmost visible windowless control at a client point; disabled ones are passed
  // over unless allowed.
  TControl* ControlAtPos(POINT p, bool allowDisabled) const;
  // The windowless control that has the mouse now (null: none or the window itself).
  TControl* MouseControl() const { return hover_; }

  void SetParent(TWinControl* parent) override;
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  void BringToFront() override;
  void Invalidate() override;
  bool IsWindowed() const override { return true; }
  void InvalidateRect(const RECT& r);
  // Paints what is waiting to be painted now.
  void Update();

 protected:
  virtual void CreateParams(TCreateParams& params);
  void HandleNeeded();
  // The window's messages; DefaultHandler at the end.
  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT DefaultHandler(UINT msg, WPARAM wp, LPARAM lp);
  void FontChanged() override;
  // Paints the background and the windowless controls.
  virtual void PaintWindow(HDC dc, const RECT& clip);
  // Destroys the owned components and takes the remaining controls off this one, while
  // this object is still whole; every derived destructor that owns controls calls it.
  void DestroyContents();

 private:
  friend class TControl;
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void MoveControl(TControl* control, bool toFront);
  void UpdateHover();
  void SetHover(TControl* control);
  void ApplyAnchors(int newWidth, int newHeight);
  void MouseButton(UINT msg, WPARAM wp, LPARAM lp);
  bool SetCursorFor(POINT p);
  void UpdateHint();

  HWND handle_ = nullptr;
  bool creating_ = false;
  bool destroying_ = false;
  std::vector<TControl*> controls_;
  TControl* capture_ = nullptr;   // gets the mouse until the buttons are released
  TControl* pressed_ = nullptr;   // had the left button pressed on it: a release on it clicks
  TControl* hover_ = nullptr;     // has the mouse
  bool trackingLeave_ = false;
  HWND tooltip_ = nullptr;
  std::wstring hintText_;
  int lastClientWidth_ = 0, lastClientHeight_ = 0;
};
