#include "ui/Wincontrol.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "ui/Gdiscope.h"

namespace {

void RegisterWindowClass(const wchar_t* name, WNDPROC proc) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  if (GetClassInfoW(instance, name, &wc)) return;
  wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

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

}  // namespace

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  DestroyContents();
  destroying_ = true;
  if (tooltip_) DestroyWindow(tooltip_);
  tooltip_ = nullptr;
  if (handle_) {
    HWND h = handle_;
    handle_ = nullptr;
    SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    DestroyWindow(h);
  }
}

void TWinControl::DestroyContents() {
  DestroyComponents();
  while (!controls_.empty()) controls_.back()->SetParent(nullptr);
}

HWND TWinControl::Handle() {
  HandleNeeded();
  return handle_;
}

void TWinControl::CreateParams(TCreateParams& params) {
  TWinControl* parent = Parent();
  params.className = L"TWinControl";
  params.exStyle = 0;
  if (parent) {
    params.style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (visible_ ? WS_VISIBLE : 0);
    params.parent = parent->Handle();
  } else {
    params.style = WS_POPUP | WS_CLIPCHILDREN;
    params.parent = nullptr;
  }
}

void TWinControl::HandleNeeded() {
  if (handle_ || creating_ || destroying_) return;
  creating_ = true;
  TCreateParams params = {};
  CreateParams(params);
  RegisterWindowClass(params.className, &TWinControl::WindowProc);
  CreateWindowExW(params.exStyle, params.className, nullptr, params.style, left_, top_, width_, height_,
                  params.parent, nullptr, GetModuleHandleW(nullptr), this);
  creating_ = false;
  if (handle_) {
    RECT rc;
    GetClientRect(handle_, &rc);
    lastClientWidth_ = rc.right;
    lastClientHeight_ = rc.bottom;
    if (!Enabled()) EnableWindow(handle_, FALSE);
  }
}

LRESULT CALLBACK TWinControl::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->handle_ = hwnd;
  }
  auto* self = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self || self->handle_ != hwnd) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->handle_ = nullptr;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  // Nothing of the object is touched after its handler: the handler may destroy it.
  return self->WndProc(msg, wp, lp);
}

LRESULT TWinControl::DefaultHandler(UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(handle_, msg, wp, lp);
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(handle_, &ps);
      RECT client;
      GetClientRect(handle_, &client);
      if (!IsRectEmpty(&ps.rcPaint) && client.right > 0 && client.bottom > 0) {
        // Painted off screen first, so that the controls never flicker.
        TMemoryDC mem(dc);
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
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(handle_, &client);
      PaintWindow(reinterpret_cast<HDC>(wp), client);
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (!trackingLeave_) {
        TRACKMOUSEEVENT t = {sizeof(t), TME_LEAVE, handle_, 0};
        trackingLeave_ = TrackMouseEvent(&t) != FALSE;
      }
      SetHover(ControlAtPos(p, true));
      TControl* target = capture_ ? capture_ : ControlAtPos(p, false);
      if (!target) target = this;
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
      if (reinterpret_cast<HWND>(lp) != handle_) {
        capture_ = nullptr;
        pressed_ = nullptr;
      }
      return 0;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wp) == handle_ && LOWORD(lp) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(handle_, &p);
        if (SetCursorFor(p)) return TRUE;
      }
      break;
    case WM_WINDOWPOSCHANGED: {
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
      if (wp != SIZE_MINIMIZED) ApplyAnchors(LOWORD(lp), HIWORD(lp));
      break;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (tooltip_ && hdr->hwndFrom == tooltip_ && hdr->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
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

void TWinControl::PaintWindow(HDC dc, const RECT& clip) {
  TGdiHandle<HBRUSH> brush(CreateSolidBrush(ColorToRGB(Color())));
  FillRect(dc, &clip, brush);
  for (TControl* c : controls_) {
    if (c->IsWindowed() || !c->Visible()) continue;
    RECT b = c->BoundsRect(), area;
    if (!IntersectRect(&area, &b, &clip)) continue;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, b.left, b.top, b.right, b.bottom);
    OffsetViewportOrgEx(dc, b.left, b.top, nullptr);
    c->Paint(dc);
    RestoreDC(dc, saved);
  }
}

void TWinControl::MouseButton(UINT msg, WPARAM wp, LPARAM lp) {
  TMouseButton button = mbLeft;
  if (msg >= WM_RBUTTONDOWN && msg <= WM_RBUTTONDBLCLK) button = mbRight;
  if (msg >= WM_MBUTTONDOWN && msg <= WM_MBUTTONDBLCLK) button = mbMiddle;
  const bool up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
  const bool dbl = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
  POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  TShiftState shift = ShiftStateFromMouse(wp) | (dbl ? ssDouble : 0);

  TControl* target = capture_ ? capture_ : ControlAtPos(p, false);
  if (!target) target = this;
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
    if (!capture_) {
      capture_ = target;
      SetCapture(handle_);
    }
    if (button == mbLeft) pressed_ = target;
    down(target);
    return;
  }
  const bool click = button == mbLeft && target == pressed_ && PtInRect(&area, p);
  if (button == mbLeft) pressed_ = nullptr;
  if (!(wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
    capture_ = nullptr;
    if (GetCapture() == handle_) ReleaseCapture();
  }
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
  controls_.push_back(control);
  control->parent_ = this;
}

void TWinControl::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  control->parent_ = nullptr;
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
  UpdateHover();
}

void TWinControl::SetHover(TControl* control) {
  if (hover_ == control) return;
  TControl* old = hover_;
  hover_ = control;
  if (old) old->DoMouseLeave();
  if (hover_ == control && control) control->DoMouseEnter();
  UpdateHint();
}

void TWinControl::UpdateHover() {
  if (!handle_ || destroying_) return;
  POINT p;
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
    static bool commonControls = false;
    if (!commonControls) {
      INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
      commonControls = InitCommonControlsEx(&icc) != FALSE;
    }
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!tooltip_) return;
    TOOLINFOW tool = {};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = handle_;
    tool.uId = reinterpret_cast<UINT_PTR>(handle_);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  // Deactivating and activating again makes the tip wait and ask for its text anew.
  SendMessageW(tooltip_, TTM_ACTIVATE, FALSE, 0);
  SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
}

void TWinControl::ApplyAnchors(int newWidth, int newHeight) {
  const int dx = newWidth - lastClientWidth_, dy = newHeight - lastClientHeight_;
  lastClientWidth_ = newWidth;
  lastClientHeight_ = newHeight;
  if (dx == 0 && dy == 0) return;
  const std::vector<TControl*> controls = controls_;
  for (TControl* c : controls) {
    const TAnchors a = c->Anchors();
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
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
  TControl::SetParent(parent);
  if (handle_) ::SetParent(handle_, parent ? parent->Handle() : nullptr);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (handle_) SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::SetVisible(bool visible) {
  visible_ = visible;
  if (handle_) ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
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

void TWinControl::SetClientWidth(int width) { SetWidth(width + (Width() - ClientWidth())); }

void TWinControl::SetClientHeight(int height) { SetHeight(height + (Height() - ClientHeight())); }

void TWinControl::BringToFront() {
  TControl::BringToFront();
  if (handle_) SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::Invalidate() {
  if (handle_) ::InvalidateRect(handle_, nullptr, FALSE);
}

void TWinControl::InvalidateRect(const RECT& r) {
  if (handle_) ::InvalidateRect(handle_, &r, FALSE);
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

void TWinControl::FontChanged() {
  Invalidate();
  for (TControl* c : controls_) c->CopyParentFont();
}
