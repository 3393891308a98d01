// A control with a window of its own. Two kinds share this base:
// - our own window class: it paints its windowless controls in z-order over its
//   background colour (double-buffered) and routes the mouse to them: buttons and moves
//   go to the topmost enabled control under the mouse, which keeps the mouse (capture)
//   from a button press until the last button is released; a left press and release on
//   the same control is its click; enter and leave follow the topmost control under the
//   mouse, disabled or not; the cursor and the hint are that control's;
// - a system window class (edit, combo box, button, tree view, ...): the window is made
//   by the system's class, its handle taken from the creation call, and the system's
//   window procedure keeps every message this object does not answer itself.
// A parent hands the notifications of its child windows (WM_COMMAND, WM_NOTIFY,
// WM_CTLCOLOR*, WM_DRAWITEM, WM_MEASUREITEM, WM_HSCROLL, WM_VSCROLL) to the child's own
// object (Reflected), which colours system controls with its colour and font colour.
// Child windows are made as soon as their parent's window exists, stacked in the order
// of the parent's controls (later ones in front), and get their font (WM_SETFONT). A
// child taken off its parent keeps its window, hidden on a parking window, so that its
// items and text survive. Controls anchored to the right or bottom edge follow those
// edges when the client area changes size. Tab order: the windowed controls of a parent
// in the order they were put on it (SetTabOrder moves one); a control takes part while
// it is a tab stop, visible and enabled.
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
  // The class is the system's (or the common controls'): its procedure is kept.
  bool systemClass;
};

// A key pressed on a focused control; setting the key to 0 keeps it from the control.
using TKeyEvent = Closure<void(TObject*, WORD&, TShiftState)>;

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // The window, made on first use.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  // The object of one of our windows (null for any other window).
  static TWinControl* FromHandle(HWND window);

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
  void SendToBack() override;
  void Invalidate() override;
  bool IsWindowed() const override { return true; }
  void InvalidateRect(const RECT& r);
  // Paints what is waiting to be painted now.
  void Update();

  // Keyboard focus and tab order.
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop) { tabStop_ = tabStop; }
  // Position among the parent's windowed controls in tab order (-1 without a parent).
  int TabOrder() const;
  void SetTabOrder(int order);
  // The window exists, and it and every parent are visible and enabled.
  bool CanFocus() const;
  bool Focused() const;
  void SetFocus();
  // The windowed controls inside this one in tab order, depth first.
  void GetTabOrderList(std::vector<TWinControl*>& list) const;
  // The control after (or before) the given one in tab order, wrapping around; null
  // when none can take the focus. With checkTabStop only tab stops count.
  TWinControl* FindNextControl(TWinControl* current, bool forward, bool checkTabStop) const;

  TKeyEvent OnKeyDown;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  virtual void CreateParams(TCreateParams& params);
  void HandleNeeded();
  // Makes the window again (for a style the system reads only at creation); the state
  // that HandleCreated puts back is all that the new window gets.
  void RecreateWnd();
  // The window was just made: a wrapper puts its state (text, items, settings) into it.
  virtual void HandleCreated() {}
  // The window's messages; a system class passes the rest to its own procedure, our
  // own class to DefaultHandler at the end.
  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  // The system's procedure of a system class, the default window procedure otherwise.
  LRESULT DefaultHandler(UINT msg, WPARAM wp, LPARAM lp);
  bool SystemClass() const { return systemProc_ != nullptr; }
  // A notification of this control's window that its parent received (WM_COMMAND,
  // WM_NOTIFY, ...). True with a result when the control answered it; the base colours
  // a system control (WM_CTLCOLOR*).
  virtual bool Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  // A control inside this top-level window received the focus.
  virtual void ControlFocused(TWinControl* control) {}
  void FontChanged() override;
  // Paints the background and the windowless controls.
  virtual void PaintWindow(HDC dc, const RECT& clip);
  // The background under the windowless controls: the control's colour.
  virtual void PaintBackground(HDC dc, const RECT& clip);
  // Destroys the owned components and takes the remaining controls off this one, while
  // this object is still whole; every derived destructor that owns controls calls it.
  void DestroyContents();
  // The brush of the control's colour for WM_CTLCOLOR* answers (owned by the control).
  HBRUSH ColorBrush();

 private:
  friend class TControl;
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OwnClassProc(UINT msg, WPARAM wp, LPARAM lp);
  bool ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  void AttachSystemWindow(HWND window);
  void DestroyHandle();
  void ArrangeWindowOrder();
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
  WNDPROC systemProc_ = nullptr;
  bool creating_ = false;
  bool destroying_ = false;
  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tabList_;  // the windowed controls, in tab order
  bool tabStop_ = false;
  TControl* capture_ = nullptr;   // gets the mouse until the buttons are released
  TControl* pressed_ = nullptr;   // had the left button pressed on it: a release on it clicks
  TControl* hover_ = nullptr;     // has the mouse
  bool trackingLeave_ = false;
  HWND tooltip_ = nullptr;
  std::wstring hintText_;
  int lastClientWidth_ = 0, lastClientHeight_ = 0;
  HBRUSH brush_ = nullptr;
  COLORREF brushColor_ = 0;
};

// Loads the common controls' window classes once (tree and list views, progress bars,
// hot-key and up-down controls, tooltips).
void InitCommonControlsOnce();
