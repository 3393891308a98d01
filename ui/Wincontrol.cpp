/*
 * Ties control objects to Win32 windows and runs their messages. HandleNeeded creates a window on
 * demand, parent first; a process-wide table then leads WindowProc from the HWND to the object.
 * WndProc offers child notifications to the child, keeps bounds, focus and keys up to date, and
 * passes the rest to the system procedure or to OwnClassProc, which paints windowless controls and
 * routes the mouse to them. The order of controls_ is the stacking order, last on top, and
 * painting, hit testing and window order all follow it.
 */
#include "ui/Wincontrol.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <unordered_map>

#include "ui/Gdiscope.h"

namespace {

// What leads from one of our windows to its object, and to the system's own procedure
// of a system class. Kept in the process, not in window properties: Wine keeps those in
// its server, and reading one costs a call to it (some 20 microseconds), which every
// message would pay twice.
struct TWindowLink {
  TWinControl* object = nullptr;
  WNDPROC systemProc = nullptr;
};

// The lock guards the table only, not the objects it points to. Get hands out a copy, so nothing
// refers into the map once the lock is released; an unknown window gives a link with two nulls.
class TWindowLinks {
 public:
  TWindowLinks() { InitializeCriticalSection(&lock_); }
  TWindowLink Get(HWND window) {
    EnterCriticalSection(&lock_);
    const auto at = links_.find(window);
    const TWindowLink link = at == links_.end() ? TWindowLink() : at->second;
    LeaveCriticalSection(&lock_);
    return link;
  }
  void SetObject(HWND window, TWinControl* object) {
    EnterCriticalSection(&lock_);
    links_[window].object = object;
    LeaveCriticalSection(&lock_);
  }
  void SetSystemProc(HWND window, WNDPROC proc) {
    EnterCriticalSection(&lock_);
    links_[window].systemProc = proc;
    LeaveCriticalSection(&lock_);
  }
  void Remove(HWND window) {
    EnterCriticalSection(&lock_);
    links_.erase(window);
    LeaveCriticalSection(&lock_);
  }

 private:
  CRITICAL_SECTION lock_;
  std::unordered_map<HWND, TWindowLink> links_;
};

TWindowLinks& WindowLinks() {
  static TWindowLinks links;
  return links;
}

void RegisterWindowClass(const wchar_t* name, WNDPROC proc) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  // A name is registered once; later calls with the same name leave the first procedure in place.
  if (GetClassInfoW(instance, name, &wc)) return;
  wc = {};
  // Without CS_DBLCLKS the window would get a second button-down message instead of the
  // double-click messages that MouseButton turns into ssDouble.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

// Null means that the control asks for no special cursor, and callers then leave the choice to the
// default handling.
LPCWSTR SystemCursor(TCursor cursor) {
  switch (cursor) {
    case crHandPoint:
      return reinterpret_cast<LPCWSTR>(IDC_HAND);
    case crSizeAll:
      return reinterpret_cast<LPCWSTR>(IDC_SIZEALL);
    default:
      return nullptr;
  }
}

// The hidden window that keeps the windows of controls that have no parent: they stay
// child windows with their contents until they are put on a parent.
HWND ParkingWindow() {
  static HWND parking = nullptr;
  // A parking window that has been destroyed meanwhile is noticed here and made again.
  if (!parking || !IsWindow(parking)) {
    const wchar_t kClass[] = L"TParkingWindow";
    RegisterWindowClass(kClass, &DefWindowProcW);
    parking = CreateWindowExW(WS_EX_TOOLWINDOW, kClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  }
  return parking;
}

// Child window ids: notifications name their control by it (WM_MEASUREITEM only by it).
// They start above the dialog command ids (IDOK, IDCANCEL, ...).
UINT_PTR NextChildId() {
  static UINT_PTR next = 0x100;
  // The first id given is 0x101, and after 0xFFFF the count returns to 0x101: WM_COMMAND has only
  // 16 bits for an id.
  if (++next > 0xFFFF) next = 0x101;
  return next;
}

}  // namespace

void InitCommonControlsOnce() {
  static bool done = false;
  if (done) return;
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
  // Only success is remembered, so a failed call is tried again next time.
  done = InitCommonControlsEx(&icc) != FALSE;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) { SetParentColor(false); }

// The contents go first, while this object is still whole. From then on destroying_ keeps
// HandleNeeded from making a new window, and the brush outlives the window that paints with it.
TWinControl::~TWinControl() {
  DestroyContents();
  destroying_ = true;
  if (tooltip_) DestroyWindow(tooltip_);
  tooltip_ = nullptr;
  DestroyHandle();
  if (brush_) DeleteObject(brush_);
}

// Owned components are destroyed; controls still left here belong to another owner and are only
// taken off this parent. The loop relies on SetParent(nullptr) removing the control from
// controls_.
void TWinControl::DestroyContents() {
  DestroyComponents();
  while (!controls_.empty()) controls_.back()->SetParent(nullptr);
}

HWND TWinControl::Handle() {
  HandleNeeded();
  return handle_;
}

TWinControl* TWinControl::FromHandle(HWND window) {
  // Only windows of this process are in the table.
  return window ? WindowLinks().Get(window).object : nullptr;
}

void TWinControl::CreateParams(TCreateParams& params) {
  TWinControl* parent = Parent();
  params.className = L"TWinControl";
  params.exStyle = 0;
  params.systemClass = false;
  // A control without a parent is created hidden even if visible_ is set; SetParent shows it once
  // it has a parent.
  params.style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (visible_ && parent ? WS_VISIBLE : 0);
  params.parent = parent ? parent->handle_ : ParkingWindow();
}

void TWinControl::HandleNeeded() {
  // creating_ stops a second creation when messages sent during CreateWindowExW lead back here.
  if (handle_ || creating_ || destroying_) return;
  TWinControl* parent = Parent();
  if (parent && !parent->handle_) {
    // The parent makes its child windows with its own, this one among them.
    parent->HandleNeeded();
    // The parent's own loop over its children may already have made this window, and without a
    // parent window there is nothing to put it in.
    if (handle_ || !parent->handle_) return;
  }
  creating_ = true;
  TCreateParams params = {};
  CreateParams(params);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HMENU id = (params.style & WS_CHILD) ? reinterpret_cast<HMENU>(NextChildId()) : nullptr;
  if (params.systemClass) {
    InitCommonControlsOnce();
    HWND window = CreateWindowExW(params.exStyle, params.className, nullptr, params.style, left_, top_, width_, height_,
                                  params.parent, id, instance, nullptr);
    // A system class knows nothing of our object, so it is attached after creation; messages sent
    // during creation go straight to the system's procedure.
    if (window) AttachSystemWindow(window);
  } else {
    RegisterWindowClass(params.className, &TWinControl::WindowProc);
    // The result is not needed: WindowProc stores handle_ on WM_NCCREATE, from the object passed
    // as the last argument. If creation fails later, WM_NCDESTROY clears it again, so the check of
    // handle_ below covers both kinds of class.
    CreateWindowExW(params.exStyle, params.className, nullptr, params.style, left_, top_, width_, height_,
                    params.parent, id, instance, this);
  }
  creating_ = false;
  if (!handle_) return;
  RECT rc;
  GetClientRect(handle_, &rc);
  // The starting size from which ApplyAnchors measures the next change.
  lastClientWidth_ = rc.right;
  lastClientHeight_ = rc.bottom;
  if (!Enabled()) EnableWindow(handle_, FALSE);
  if (systemProc_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), FALSE);
  HandleCreated();
  // Works on a copy, because creating a child's window runs handlers that may change controls_.
  const std::vector<TControl*> controls = controls_;
  for (TControl* c : controls) {
    if (c->IsWindowed()) static_cast<TWinControl*>(c)->HandleNeeded();
  }
  ArrangeWindowOrder();
  // A window made later than its siblings has to be sorted into their stacking order.
  if (parent && (params.style & WS_CHILD)) parent->ArrangeWindowOrder();
}

// Destroying the window also destroys its child windows, whose objects lose their handles through
// WM_NCDESTROY; HandleNeeded then makes them all again. Without a window nothing happens, and the
// next creation uses the new parameters anyway.
void TWinControl::RecreateWnd() {
  if (!handle_) return;
  DestroyHandle();
  HandleNeeded();
}

// Subclasses a window of a system class: its procedure is kept for every message that
// this object passes on.
void TWinControl::AttachSystemWindow(HWND window) {
  handle_ = window;
  WindowLinks().SetObject(window, this);
  systemProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWinControl::WindowProc)));
  WindowLinks().SetSystemProc(window, systemProc_);
}

// The object is cut off before DestroyWindow: with handle_ cleared and the link removed, the last
// messages of this window no longer reach it. The system's procedure is put back first, since
// WindowProc could not find it without the link.
void TWinControl::DestroyHandle() {
  if (!handle_) return;
  HWND window = handle_;
  handle_ = nullptr;
  WindowLinks().Remove(window);
  if (systemProc_) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(systemProc_));
    systemProc_ = nullptr;
  }
  DestroyWindow(window);
}

// Stacks the child windows in the order of the controls: each goes just behind the one
// that follows it.
void TWinControl::ArrangeWindowOrder() {
  if (!handle_) return;
  // With controls A, B, C the walk puts C on top, then B behind C, then A behind B. Windowless
  // controls and those without a window yet are passed over.
  HWND front = nullptr;
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    if (!(*it)->IsWindowed()) continue;
    HWND window = static_cast<TWinControl*>(*it)->handle_;
    if (!window) continue;
    SetWindowPos(window, front ? front : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    front = window;
  }
}

LRESULT CALLBACK TWinControl::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The first point at which the object can be linked to a window of our own class. Messages that
  // come before it have no link and go to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    if (self) {
      WindowLinks().SetObject(hwnd, self);
      self->handle_ = hwnd;
    }
  }
  const TWindowLink link = WindowLinks().Get(hwnd);
  WNDPROC system = link.systemProc;
  TWinControl* self = link.object;
  // A window that is not, or no longer, the object's current one gets only the default handling.
  if (!self || self->handle_ != hwnd) {
    return system ? CallWindowProcW(system, hwnd, msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
  }
  // The last message of a window, also when it goes down with its parent and not through
  // DestroyHandle. The object is left without a handle, so HandleNeeded can make a new window
  // later.
  if (msg == WM_NCDESTROY) {
    WindowLinks().Remove(hwnd);
    self->handle_ = nullptr;
    self->systemProc_ = nullptr;
    if (system) {
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(system));
      return CallWindowProcW(system, hwnd, msg, wp, lp);
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  // Nothing of the object is touched after its handler: the handler may destroy it.
  return self->WndProc(msg, wp, lp);
}

LRESULT TWinControl::DefaultHandler(UINT msg, WPARAM wp, LPARAM lp) {
  if (systemProc_) return CallWindowProcW(systemProc_, handle_, msg, wp, lp);
  return DefWindowProcW(handle_, msg, wp, lp);
}

// The notifications that a child window sends its parent, handed to the child's object.
bool TWinControl::ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  HWND from = nullptr;
  switch (msg) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // Null for menu commands and for the window's own scroll bars, so those are not reflected
      // and stay with this window.
      from = reinterpret_cast<HWND>(lp);
      break;
    case WM_NOTIFY:
      from = reinterpret_cast<NMHDR*>(lp)->hwndFrom;
      break;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (item->CtlType != ODT_MENU) from = item->hwndItem;
      break;
    }
    case WM_MEASUREITEM: {
      const auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      if (item->CtlType != ODT_MENU && handle_) from = GetDlgItem(handle_, static_cast<int>(item->CtlID));
      break;
    }
    default:
      return false;
  }
  // The window itself or a part of it (the list of a combo box) leads to the control.
  for (HWND w = from; w && w != handle_; w = GetParent(w)) {
    TWinControl* child = FromHandle(w);
    if (!child) continue;
    return child != this && child->Reflected(msg, wp, lp, result);
  }
  return false;
}

// Gives a system control its font and background colours. The brush returned stays owned by the
// control, so the receiver must not delete it; false lets the parent handle the message itself.
bool TWinControl::Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC && systemProc_) {
    HDC dc = reinterpret_cast<HDC>(wp);
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    SetBkColor(dc, ColorToRGB(Color()));
    result = reinterpret_cast<LRESULT>(ColorBrush());
    return true;
  }
  return false;
}

HBRUSH TWinControl::ColorBrush() {
  const COLORREF colour = ColorToRGB(Color());
  // The resolved RGB value is compared, not the TColor, so a changed system colour also leads to a
  // new brush. Callers must not keep the handle, as the next colour change deletes it.
  if (!brush_ || brushColor_ != colour) {
    if (brush_) DeleteObject(brush_);
    brush_ = CreateSolidBrush(colour);
    brushColor_ = colour;
  }
  return brush_;
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  // Reflection comes first, so a notification that the child answers never reaches this control's
  // own handling.
  if (ReflectToChild(msg, wp, lp, result)) return result;
  switch (msg) {
    case WM_WINDOWPOSCHANGED: {
      // Takes over the bounds the window really got, whether SetBounds, the user or the system
      // moved it.
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      if (!(pos->flags & SWP_NOMOVE)) {
        left_ = pos->x;
        top_ = pos->y;
      }
      if (!(pos->flags & SWP_NOSIZE)) {
        width_ = pos->cx;
        height_ = pos->cy;
      }
      break;  // the default handling sends WM_SIZE and WM_MOVE
    }
    case WM_SIZE:
      // A minimised window has no useful client size; anchoring to it would shift or shrink the
      // controls.
      if (wp != SIZE_MINIMIZED) ApplyAnchors(LOWORD(lp), HIWORD(lp));
      break;
    case WM_SETFOCUS: {
      TWinControl* top = this;
      while (top->Parent()) top = top->Parent();
      // The topmost control in the parent chain is told which control has the focus, before
      // OnEnter runs.
      top->ControlFocused(this);
      OnEnter(this);
      break;
    }
    case WM_KILLFOCUS:
      OnExit(this);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (OnKeyDown.Assigned()) {
        WORD key = static_cast<WORD>(wp);
        OnKeyDown(this, key, KeyboardShiftState());
        // A handler that sets the key to 0 swallows the message; another value replaces the key in
        // what is passed on.
        if (key == 0) return 0;
        wp = key;
      }
      break;
    case WM_SETCURSOR:
      // Only the client area of the window itself: borders and scroll bars keep the system's
      // cursors. Windows of our own class are dealt with in OwnClassProc.
      if (systemProc_ && reinterpret_cast<HWND>(wp) == handle_ && LOWORD(lp) == HTCLIENT) {
        if (const LPCWSTR id = SystemCursor(Cursor())) {
          ::SetCursor(LoadCursorW(nullptr, id));
          return TRUE;
        }
      }
      break;
    default:
      break;
  }
  if (systemProc_) return DefaultHandler(msg, wp, lp);
  return OwnClassProc(msg, wp, lp);
}

// Our own window class: painting and the windowless controls' mouse input.
LRESULT TWinControl::OwnClassProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      // Claims the background as erased; PaintWindow fills it in the off-screen bitmap, and
      // erasing here would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(handle_, &ps);
      RECT client;
      GetClientRect(handle_, &client);
      if (!IsRectEmpty(&ps.rcPaint) && client.right > 0 && client.bottom > 0) {
        // Painted off screen first, so that the controls never flicker.
        TMemoryDC mem(dc);
        // Made from the window's dc, since a new memory DC holds a monochrome bitmap. It covers
        // the whole client area, so the controls paint at their usual coordinates and only the
        // invalid part is copied back. The selection is declared last and is therefore undone
        // before the bitmap goes.
        TGdiHandle<HBITMAP> bmp(CreateCompatibleBitmap(dc, client.right, client.bottom));
        TGdiSelection selected(mem, bmp);
        IntersectClipRect(mem, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
        PaintWindow(mem, ps.rcPaint);
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, mem, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
      }
      EndPaint(handle_, &ps);
      return 0;
    }
    // The caller supplies the DC in wParam, so the whole client area is drawn straight into it.
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(handle_, &client);
      PaintWindow(reinterpret_cast<HDC>(wp), client);
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // TrackMouseEvent reports one leave only, so it is asked for again on the first move after
      // each WM_MOUSELEAVE.
      if (!trackingLeave_) {
        TRACKMOUSEEVENT t = {sizeof(t), TME_LEAVE, handle_, 0};
        trackingLeave_ = TrackMouseEvent(&t) != FALSE;
      }
      // Hover also finds disabled controls, so their hints can show, while the move event goes to
      // an enabled control or to the one holding the capture.
      SetHover(ControlAtPos(p, true));
      TControl* target = capture_ ? capture_ : ControlAtPos(p, false);
      if (!target) target = this;
      // Controls get coordinates relative to their own corner: the pointer at (120, 50) over a
      // control at (100, 40) becomes (20, 10).
      const int x = target == this ? p.x : p.x - target->Left();
      const int y = target == this ? p.y : p.y - target->Top();
      if (target == this) {
        TControl::DoMouseMove(ShiftStateFromMouse(wp), x, y);
      } else {
        target->DoMouseMove(ShiftStateFromMouse(wp), x, y);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      trackingLeave_ = false;
      // During a drag the hover stays as it is until the capture ends and the pointer moves again.
      if (!capture_) SetHover(nullptr);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
      MouseButton(msg, wp, lp);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse, or it was released: the drag and a pending click are both
      // given up.
      if (reinterpret_cast<HWND>(lp) != handle_) {
        capture_ = nullptr;
        pressed_ = nullptr;
      }
      return 0;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wp) == handle_ && LOWORD(lp) == HTCLIENT) {
        POINT p;
        // WM_SETCURSOR carries no position, so the pointer is asked for.
        GetCursorPos(&p);
        ScreenToClient(handle_, &p);
        if (SetCursorFor(p)) return TRUE;
      }
      break;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      // Reached although the tip is another window: GetParent of a popup gives its owner, which
      // ends the walk in ReflectToChild without a match.
      if (tooltip_ && hdr->hwndFrom == tooltip_ && hdr->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
        // The tooltip gets a pointer, not a copy, so the text is kept in a member that outlives
        // this call.
        hintText_ = hover_ ? hover_->Hint() : std::wstring();
        info->lpszText = const_cast<wchar_t*>(hintText_.c_str());
        info->hinst = nullptr;
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return DefaultHandler(msg, wp, lp);
}

void TWinControl::PaintBackground(HDC dc, const RECT& clip) { FillRect(dc, &clip, ColorBrush()); }

void TWinControl::PaintWindow(HDC dc, const RECT& clip) {
  PaintBackground(dc, clip);
  // From back to front, so later controls cover earlier ones. Child windows paint themselves.
  for (TControl* c : controls_) {
    if (c->IsWindowed() || !c->Visible()) continue;
    RECT b = c->BoundsRect(), area;
    if (!IntersectRect(&area, &b, &clip)) continue;
    const int saved = SaveDC(dc);
    // The clip is set before the origin moves, because both the bounds and the clip rectangle are
    // in this window's coordinates. RestoreDC undoes both for the next control.
    IntersectClipRect(dc, b.left, b.top, b.right, b.bottom);
    OffsetViewportOrgEx(dc, b.left, b.top, nullptr);
    c->Paint(dc);
    RestoreDC(dc, saved);
  }
}

void TWinControl::MouseButton(UINT msg, WPARAM wp, LPARAM lp) {
  TMouseButton button = mbLeft;
  // Down, up and double-click of a button have consecutive message numbers, so a range test finds
  // the button.
  if (msg >= WM_RBUTTONDOWN && msg <= WM_RBUTTONDBLCLK) button = mbRight;
  if (msg >= WM_MBUTTONDOWN && msg <= WM_MBUTTONDBLCLK) button = mbMiddle;
  const bool up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
  const bool dbl = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
  POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  TShiftState shift = ShiftStateFromMouse(wp) | (dbl ? ssDouble : 0);

  TControl* target = capture_ ? capture_ : ControlAtPos(p, false);
  if (!target) target = this;
  // Bounds in this window's coordinates, taken before any handler runs; the click test below uses
  // them.
  const RECT area = target == this ? RECT{0, 0, ClientWidth(), ClientHeight()} : target->BoundsRect();
  const int x = p.x - (target == this ? 0 : area.left), y = p.y - (target == this ? 0 : area.top);
  auto down = [&](TControl* c) {
    if (c == this) TControl::DoMouseDown(button, shift, x, y);
    else c->DoMouseDown(button, shift, x, y);
  };
  auto release = [&](TControl* c) {
    if (c == this) TControl::DoMouseUp(button, shift, x, y);
    else c->DoMouseUp(button, shift, x, y);
  };

  if (!up) {
    // The first button pressed fixes the target; further buttons go to the same control until the
    // last one is released.
    if (!capture_) {
      capture_ = target;
      SetCapture(handle_);
    }
    if (button == mbLeft) pressed_ = target;
    down(target);
    return;
  }
  // Worked out before ReleaseCapture, whose WM_CAPTURECHANGED clears pressed_. The target is the
  // captured control even when the pointer has left it, so the position decides: with bounds from
  // 100 to 180, a release at x 179 clicks and one at 180 does not.
  const bool click = button == mbLeft && target == pressed_ && PtInRect(&area, p);
  if (button == mbLeft) pressed_ = nullptr;
  // wParam names the buttons still down after this release. Letting go of the left while the right
  // is held keeps the capture.
  if (!(wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
    capture_ = nullptr;
    if (GetCapture() == handle_) ReleaseCapture();
  }
  // The click comes before the mouse-up event. A control that is gone from controls_ afterwards
  // gets no mouse-up; its pointer is only compared, not followed.
  if (click) {
    if (target == this) {
      TControl::DoClick();
    } else {
      target->DoClick();
      // The click may have destroyed the control.
      if (std::find(controls_.begin(), controls_.end(), target) == controls_.end()) return;
    }
  }
  release(target);
}

bool TWinControl::SetCursorFor(POINT p) {
  TControl* target = capture_ ? capture_ : ControlAtPos(p, false);
  const LPCWSTR id = SystemCursor(target ? target->Cursor() : Cursor());
  if (!id) return false;
  ::SetCursor(LoadCursorW(nullptr, id));
  return true;
}

// Searches from the top down, the reverse of painting, so the control seen at the point is found.
// Disabled controls are passed over unless allowed, which lets one beneath them be hit. Null means
// the bare window.
TControl* TWinControl::ControlAtPos(POINT p, bool allowDisabled) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    if (c->IsWindowed() || !c->Visible() || !(c->Enabled() || allowDisabled)) continue;
    RECT b = c->BoundsRect();
    if (PtInRect(&b, p)) return c;
  }
  return nullptr;
}

void TWinControl::InsertControl(TControl* control) {
  // A new control is on top of its siblings and, if it has a window, last in the tab order.
  controls_.push_back(control);
  control->parent_ = this;
  if (control->IsWindowed()) tabList_.push_back(static_cast<TWinControl*>(control));
}

void TWinControl::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
  control->parent_ = nullptr;
  // Every pointer to the control is dropped, since it may be about to be destroyed. The hover is
  // cleared directly, without a leave event to the control.
  if (capture_ == control) {
    capture_ = nullptr;
    if (handle_ && GetCapture() == handle_) ReleaseCapture();
  }
  if (pressed_ == control) pressed_ = nullptr;
  if (hover_ == control) {
    hover_ = nullptr;
    UpdateHint();
  }
}

void TWinControl::MoveControl(TControl* control, bool toFront) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  controls_.erase(it);
  if (toFront) {
    controls_.push_back(control);
  } else {
    controls_.insert(controls_.begin(), control);
  }
  control->Invalidate();
  // The pointer may now be over another control without having moved, and no mouse message would
  // tell.
  UpdateHover();
}

void TWinControl::SetHover(TControl* control) {
  if (hover_ == control) return;
  TControl* old = hover_;
  hover_ = control;
  if (old) old->DoMouseLeave();
  // The leave handler may have changed the hover or removed the control; then hover_ differs and
  // control must not be touched.
  if (hover_ == control && control) control->DoMouseEnter();
  UpdateHint();
}

void TWinControl::UpdateHover() {
  if (!handle_ || destroying_) return;
  POINT p;
  // Another window, perhaps a child of this one, may cover the pointer position; then none of our
  // windowless controls is under it.
  if (!GetCursorPos(&p) || WindowFromPoint(p) != handle_) {
    if (!capture_) SetHover(nullptr);
    return;
  }
  ScreenToClient(handle_, &p);
  SetHover(ControlAtPos(p, true));
}

void TWinControl::UpdateHint() {
  const bool show = hover_ && hover_->ShowHint() && !hover_->Hint().empty();
  if (!show) {
    if (tooltip_) SendMessageW(tooltip_, TTM_ACTIVATE, FALSE, 0);
    return;
  }
  if (!tooltip_) {
    InitCommonControlsOnce();
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!tooltip_) return;
    TOOLINFOW tool = {};
    // The size of the older structure, which common controls before version 6 accept as well.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = handle_;
    tool.uId = reinterpret_cast<UINT_PTR>(handle_);
    // One tool serves the whole window: the text is asked for when the tip appears, and
    // OwnClassProc answers with the hint of hover_.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // A maximum width also makes the tip break long text into several lines.
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  // Deactivating and activating again makes the tip wait and ask for its text anew.
  SendMessageW(tooltip_, TTM_ACTIVATE, FALSE, 0);
  SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
}

void TWinControl::ApplyAnchors(int newWidth, int newHeight) {
  const int dx = newWidth - lastClientWidth_, dy = newHeight - lastClientHeight_;
  // Stored before the controls move, so a resize that their handlers cause is measured from the
  // new size.
  lastClientWidth_ = newWidth;
  lastClientHeight_ = newHeight;
  if (dx == 0 && dy == 0) return;
  const std::vector<TControl*> controls = controls_;
  for (TControl* c : controls) {
    const TAnchors a = c->Anchors();
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    // If the client width grows from 300 to 340, dx is 40: a control anchored right only moves 40
    // to the right, one anchored left and right becomes 40 wider, and one without akRight stays.
    if (a & akRight) {
      if (a & akLeft) w += dx;
      else l += dx;
    }
    if (a & akBottom) {
      if (a & akTop) h += dy;
      else t += dy;
    }
    c->SetBounds(l, t, w, h);
  }
}

void TWinControl::SetParent(TWinControl* parent) {
  if (parent == Parent()) return;
  TControl::SetParent(parent);
  if (!handle_) {
    // The window is made at once only if the parent has one; otherwise it comes with the parent's.
    if (parent && parent->handle_) HandleNeeded();
    return;
  }
  if (!(GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD)) {
    ::SetParent(handle_, parent ? parent->Handle() : nullptr);
    return;
  }
  if (parent) {
    ::SetParent(handle_, parent->Handle());
    // Child positions count from the parent's client area, so the bounds are applied again under
    // the new parent.
    SetWindowPos(handle_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(handle_, visible_ ? SW_SHOWNA : SW_HIDE);
    parent->ArrangeWindowOrder();
  } else {
    // Hidden before it moves to the parking window; visible_ keeps its value for the next parent.
    ShowWindow(handle_, SW_HIDE);
    ::SetParent(handle_, ParkingWindow());
  }
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  // Stored even without a window, where CreateWindowExW will use them. With one,
  // WM_WINDOWPOSCHANGED then overwrites them with what the window really got.
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (handle_) SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::SetVisible(bool visible) {
  visible_ = visible;
  // A child window without a parent is parked and stays hidden; only the wish is recorded.
  if (handle_ && (Parent() || !(GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD))) {
    ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
  }
}

void TWinControl::SetEnabled(bool enabled) {
  TControl::SetEnabled(enabled);
  if (handle_) EnableWindow(handle_, enabled);
}

int TWinControl::ClientWidth() const {
  if (!handle_) return width_;
  RECT rc;
  GetClientRect(handle_, &rc);
  return rc.right;
}

int TWinControl::ClientHeight() const {
  if (!handle_) return height_;
  RECT rc;
  GetClientRect(handle_, &rc);
  return rc.bottom;
}

// Adds the frame: with a width of 200 and a client width of 184, asking for 300 sets 316. Without
// a window both widths are equal and the frame counts as 0.
void TWinControl::SetClientWidth(int width) { SetWidth(width + (Width() - ClientWidth())); }

void TWinControl::SetClientHeight(int height) { SetHeight(height + (Height() - ClientHeight())); }

void TWinControl::BringToFront() {
  TControl::BringToFront();
  if (handle_) SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::SendToBack() {
  TControl::SendToBack();
  if (handle_) SetWindowPos(handle_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::Invalidate() {
  // Child windows are included, unlike in InvalidateRect, which marks only this window.
  if (handle_) RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TWinControl::InvalidateRect(const RECT& r) {
  if (handle_) ::InvalidateRect(handle_, &r, FALSE);
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

void TWinControl::FontChanged() {
  // A system control draws with the font it was last sent, so it has to be told of the new one.
  if (handle_ && systemProc_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), TRUE);
  Invalidate();
  for (TControl* c : controls_) c->CopyParentFont();
}

int TWinControl::TabOrder() const {
  const TWinControl* parent = Parent();
  if (!parent) return -1;
  auto it = std::find(parent->tabList_.begin(), parent->tabList_.end(), this);
  return it == parent->tabList_.end() ? -1 : static_cast<int>(it - parent->tabList_.begin());
}

void TWinControl::SetTabOrder(int order) {
  TWinControl* parent = Parent();
  if (!parent) return;
  auto& list = parent->tabList_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Clamped after this control was taken out: in A, B, C, moving A to 5 leaves B, C, limits the
  // order to 2 and gives B, C, A.
  order = std::max(0, std::min(order, static_cast<int>(list.size())));
  list.insert(list.begin() + order, this);
}

bool TWinControl::CanFocus() const {
  if (!handle_) return false;
  // The flags of all ancestors are checked as well as the window, since a hidden or disabled
  // parent rules out the focus.
  for (const TWinControl* c = this; c; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
  }
  return IsWindowVisible(handle_) && IsWindowEnabled(handle_);
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  if (CanFocus()) ::SetFocus(handle_);
}

// Depth first: each control comes directly before the controls inside it.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward, bool checkTabStop) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  const int n = static_cast<int>(list.size());
  if (n == 0) return nullptr;
  const auto found = std::find(list.begin(), list.end(), current);
  // If current is not in the list, the search starts just outside it: forward from -1 looks at 0
  // first, backward from n at n - 1.
  int i = found == list.end() ? (forward ? -1 : n) : static_cast<int>(found - list.begin());
  for (int step = 0; step < n; ++step) {
    // Wraps at both ends: with three controls, forward from 2 goes to 0 and backward from 0 to 2.
    // Coming back to current ends the search with null, so current itself is never the result.
    i = forward ? (i + 1) % n : (i + n - 1) % n;
    TWinControl* c = list[i];
    if (c == current) break;
    if ((!checkTabStop || c->TabStop()) && c->CanFocus()) return c;
  }
  return nullptr;
}
