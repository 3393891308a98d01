/*
 * Runs a top-level window: its frame and region, the keyboard moves between its controls, and
 * showing, closing and modal display. Close either records a result for the loop in ShowModal or
 * asks OnClose what to do, so OnClose runs from one of the two places for a request. The default
 * button, cancel button and active control are pointers the form does not own; free notifications
 * clear them. Destruction through Release is posted as a message, so that handlers still running
 * can finish first.
 */
#include "ui/Form.h"

#include <algorithm>
#include <vector>

#include "ui/Application.h"
#include "ui/Gdiscope.h"

namespace {

// Posted to a form that is to destroy itself (Release).
const UINT kReleaseMessage = WM_APP + 0x3F00;

// The first list entry is the window to leave out. Windows already disabled are not collected, so
// the caller will not enable them by mistake when it restores the list.
BOOL CALLBACK CollectEnabled(HWND hwnd, LPARAM lp) {
  auto* list = reinterpret_cast<std::vector<HWND>*>(lp);
  if (hwnd != list->front() && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) list->push_back(hwnd);
  return TRUE;
}

// Disables every visible, enabled top-level window of the thread except one, and
// gives the ones it disabled.
std::vector<HWND> DisableOtherWindows(HWND except) {
  std::vector<HWND> list{except};
  EnumThreadWindows(GetCurrentThreadId(), &CollectEnabled, reinterpret_cast<LPARAM>(&list));
  list.erase(list.begin());
  for (HWND h : list) EnableWindow(h, FALSE);
  return list;
}

}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  visible_ = false;
  left_ = top_ = 0;
  width_ = 320;
  height_ = 240;
  HandleNeeded();
}

// OnDestroy runs first, while the controls still exist, but members of a derived form are already
// gone by then.
TForm::~TForm() {
  OnDestroy(this);
  if (Application) Application->FormDestroyed(this);
  DestroyContents();
  if (region_) DeleteObject(region_);
}

// The minimize and maximize boxes need the system menu icon, and that needs a border; with bsNone
// the border icons have no effect.
DWORD TForm::Style() const {
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  if (borderStyle_ != bsNone) {
    style |= WS_CAPTION;
    if (borderStyle_ == bsSizeable) style |= WS_THICKFRAME;
    if (borderIcons_ & biSystemMenu) {
      style |= WS_SYSMENU;
      if (borderIcons_ & biMinimize) style |= WS_MINIMIZEBOX;
      if (borderIcons_ & biMaximize) style |= WS_MAXIMIZEBOX;
    }
  }
  return style;
}

DWORD TForm::ExStyle() const { return formStyle_ == fsStayOnTop ? WS_EX_TOPMOST : 0; }

void TForm::CreateParams(TCreateParams& params) {
  params.className = L"TForm";
  params.style = Style();
  params.exStyle = ExStyle();
  params.parent = Application ? Application->Handle() : nullptr;
}

// Changes the frame but keeps the client area's size, which is read before the style changes. A
// client width of 300 with borders of 4 gives r from -4 to 304, so the window becomes 308 wide.
// WS_VISIBLE is carried over because Style never includes it, and SWP_FRAMECHANGED makes the
// system work out the frame again.
void TForm::ApplyStyle() {
  HWND h = Handle();
  if (!h) return;
  const int cw = ClientWidth(), ch = ClientHeight();
  const DWORD style = Style() | (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE);
  SetWindowLongW(h, GWL_STYLE, static_cast<LONG>(style));
  RECT r = {0, 0, cw, ch};
  AdjustWindowRectEx(&r, style, FALSE, ExStyle());
  SetWindowPos(h, formStyle_ == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, r.right - r.left,
               r.bottom - r.top, SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (region_) ApplyRegion();
}

// The form takes over the region and deletes it later, so the caller must neither delete it nor
// pass the one already held. Null gives the window back its full rectangle.
void TForm::SetWindowRegion(HRGN region) {
  if (region_) DeleteObject(region_);
  region_ = region;
  ApplyRegion();
}

// The window owns the region it is given, so it gets a copy of the form's.
void TForm::ApplyRegion() {
  HWND h = Handle();
  if (!h) return;
  HRGN copy = nullptr;
  if (region_) {
    copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, region_, nullptr, RGN_COPY);
  }
  SetWindowRgn(h, copy, TRUE);
}

bool TForm::WindowRegionBox(RECT& box) const {
  if (!HandleAllocated()) return false;
  TGdiHandle<HRGN> region(CreateRectRgn(0, 0, 0, 0));
  const int kind = GetWindowRgn(const_cast<TForm*>(this)->Handle(), region);
  // GetWindowRgn gives ERROR for a window without a region; box is then left as it was.
  if (kind != ERROR) GetRgnBox(region, &box);
  return kind != ERROR && kind != NULLREGION;
}

// The field is changed before Forget looks at it, so setting the same button again keeps its
// notification, while a button replaced here stays linked if it has another role.
void TForm::SetDefaultButton(TControl* button) {
  TControl* old = defaultButton_;
  defaultButton_ = button;
  FreeNotification(button);
  Forget(old);
}

void TForm::SetCancelButton(TControl* button) {
  TControl* old = cancelButton_;
  cancelButton_ = button;
  FreeNotification(button);
  Forget(old);
}

void TForm::ControlFocused(TWinControl* control) {
  if (control == this || control == activeControl_) return;
  TWinControl* old = activeControl_;
  activeControl_ = control;
  FreeNotification(control);
  Forget(old);
}

// One control may be the default button, the cancel button and the active control at
// once: the form stops asking about its destruction only when it holds it in none.
void TForm::Forget(TControl* control) {
  if (control && control != defaultButton_ && control != cancelButton_ && control != activeControl_) {
    RemoveFreeNotification(control);
  }
}

void TForm::Notification(TComponent* component, TOperation operation) {
  if (operation != opRemove) return;
  if (component == defaultButton_) defaultButton_ = nullptr;
  if (component == cancelButton_) cancelButton_ = nullptr;
  if (component == activeControl_) activeControl_ = nullptr;
}

// Where the focus goes when the form is activated: back to the control that had it, else
// to the first one in tab order.
TWinControl* TForm::FocusTarget() const {
  // IsChild rules out a control that has since moved to another window.
  if (activeControl_ && activeControl_->CanFocus() &&
      IsChild(const_cast<TForm*>(this)->Handle(), activeControl_->Handle())) {
    return activeControl_;
  }
  return FindNextControl(nullptr, true, true);
}

void TForm::SelectNext(TWinControl* current, bool forward) {
  if (TWinControl* next = FindNextControl(current, forward, true)) next->SetFocus();
}

namespace {

// A control that a key may click: visible and enabled, on visible parents.
bool Clickable(TControl* control) {
  for (TControl* c = control; c; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
  }
  return control != nullptr;
}

LRESULT DialogCode(HWND window, const MSG& msg) {
  return SendMessageW(window, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg));
}

}  // namespace

// The arrow keys on a radio button: the next (or previous) radio button of the same
// parent, in tab order and wrapping around, gets the focus and is checked.
bool TForm::MoveAmongRadioButtons(TWinControl* focus, bool forward) {
  TWinControl* parent = focus ? focus->Parent() : nullptr;
  if (!parent) return false;
  std::vector<TWinControl*> group;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (!c->IsWindowed()) continue;
    auto* w = static_cast<TWinControl*>(c);
    if (w->CanFocus() && (DialogCode(w->Handle(), MSG{}) & DLGC_RADIOBUTTON)) group.push_back(w);
  }
  // The parent's control list need not be in tab order, so the group is sorted before the
  // neighbour is picked.
  std::sort(group.begin(), group.end(), [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  const auto at = std::find(group.begin(), group.end(), focus);
  // A lone radio button still uses up the key, though nothing moves; a focus outside the group
  // leaves the key alone.
  if (at == group.end() || group.size() < 2) return at != group.end();
  const size_t n = group.size(), i = static_cast<size_t>(at - group.begin());
  // With 3 buttons, forward from 2 gives (2 + 1) % 3 = 0 and back from 0 gives (0 + 3 - 1) % 3 =
  // 2. Adding n first keeps the unsigned index from going below zero.
  TWinControl* next = group[forward ? (i + 1) % n : (i + n - 1) % n];
  next->SetFocus();
  SendMessageW(next->Handle(), BM_CLICK, 0, 0);
  return true;
}

// True means the key has been used up here; false leaves it to the caller. Keys with Alt held and
// Ctrl+Tab are left alone, and the focused control is asked before the form acts on any key.
bool TForm::DialogKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || GetKeyState(VK_MENU) < 0) return false;
  const WPARAM key = msg.wParam;
  // The dialog-code bits by which the focused control claims a key for itself.
  LRESULT claims = 0;
  switch (key) {
    case VK_TAB:
      if (GetKeyState(VK_CONTROL) < 0) return false;
      claims = DLGC_WANTTAB;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      claims = DLGC_WANTARROWS;
      break;
    case VK_RETURN:
    case VK_ESCAPE:
      claims = DLGC_WANTALLKEYS | DLGC_WANTMESSAGE;
      break;
    default:
      return false;
  }
  const LRESULT code = msg.hwnd && msg.hwnd != Handle() ? DialogCode(msg.hwnd, msg) : 0;
  if (code & claims) return false;
  TWinControl* focus = nullptr;
  // The key may belong to a window inside a control, so this climbs the parents until FromHandle
  // knows one. For the form's own window focus stays null.
  for (HWND w = msg.hwnd; w && w != Handle() && !focus; w = GetParent(w)) focus = FromHandle(w);
  switch (key) {
    case VK_TAB:
      SelectNext(focus, GetKeyState(VK_SHIFT) >= 0);
      return true;
    case VK_RETURN:
    case VK_ESCAPE: {
      TControl* button = key == VK_RETURN ? defaultButton_ : cancelButton_;
      if (!Clickable(button)) return false;
      button->Click();  // may close or destroy the form
      return true;
    }
    default:
      if (!(code & DLGC_RADIOBUTTON)) return false;
      return MoveAmongRadioButtons(focus, key == VK_RIGHT || key == VK_DOWN);
  }
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  if (borderStyle_ == style) return;
  borderStyle_ = style;
  ApplyStyle();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  if (borderIcons_ == icons) return;
  borderIcons_ = icons;
  ApplyStyle();
}

void TForm::SetFormStyle(TFormStyle style) {
  if (formStyle_ == style) return;
  formStyle_ = style;
  ApplyStyle();
}

void TForm::SetMinSize(int width, int height) {
  minWidth_ = width;
  minHeight_ = height;
}

void TForm::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  if (HandleAllocated()) SetWindowTextW(Handle(), caption_.c_str());
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kReleaseMessage:
      delete this;  // nothing of the form is touched after this
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) {
        if (Application) Application->FormActivated(this);
        OnActivate(this);
        if (!HIWORD(wp)) {
          // Returning here skips the default handling, which would put the focus on the form's own
          // window. A nonzero high word means the form is minimized, and then no control gets the
          // focus.
          if (TWinControl* target = FocusTarget()) {
            target->SetFocus();
            return 0;
          }
        }
      }
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      if (minWidth_ > 0) info->ptMinTrackSize.x = minWidth_;
      if (minHeight_ > 0) info->ptMinTrackSize.y = minHeight_;
      return 0;
    }
    default:
      break;
  }
  return TWinControl::WndProc(msg, wp, lp);
}

void TForm::SetVisible(bool visible) {
  HWND h = Handle();
  if (!h) return;
  if (visible) {
    if (visible_) return;
    // OnShow runs before centring, so a size set in the handler counts: 320 wide on a screen of
    // 1024 gives a left edge of 352. Only the first showing centres the form.
    OnShow(this);
    if (!shownOnce_ && position_ == poScreenCenter) {
      SetBounds((GetSystemMetrics(SM_CXSCREEN) - Width()) / 2, (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2,
                Width(), Height());
    }
    shownOnce_ = true;
    visible_ = true;
    ShowWindow(h, SW_SHOW);
  } else {
    if (!visible_) return;
    // Cleared before OnHide runs, so a Hide from within the handler returns at once.
    visible_ = false;
    ShowWindow(h, SW_HIDE);
    OnHide(this);
  }
}

void TForm::Close() {
  if (modal_) {
    // The loop in ShowModal sees this result and calls OnClose itself; calling it here as well
    // would run it twice.
    modalResult_ = mrCancel;
    return;
  }
  TCloseAction action = caHide;
  OnClose(this, action);
  if (action == caNone) return;
  // For the main form, any action except caNone ends the program, even caMinimize.
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  if (action == caHide) Hide();
  if (action == caMinimize) ShowWindow(Handle(), SW_MINIMIZE);
  if (action == caFree) Release();
}

void TForm::Release() {
  if (HWND h = Handle()) PostMessageW(h, kReleaseMessage, 0, 0);
}

// Runs its own message loop until modalResult_ is set and OnClose agrees. Gives mrNone at once if
// the form is already modal or has no window.
TModalResult TForm::ShowModal() {
  HWND h = Handle();
  if (modal_ || !h) return mrNone;
  modal_ = true;
  modalResult_ = mrNone;
  HWND previous = GetActiveWindow();
  const std::vector<HWND> disabled = DisableOtherWindows(h);
  SetVisible(true);
  SetActiveWindow(h);
  TCloseAction action = caHide;
  for (;;) {
    const bool terminated = !Application || Application->Terminated();
    if (!terminated) Application->HandleMessage();
    // Checked again because the message just handled may have ended the program. The forced result
    // gets the loop out, and OnClose cannot hold it open then.
    if (!Application || Application->Terminated()) modalResult_ = mrCancel;
    if (modalResult_ == mrNone) continue;
    // The form is closing: OnClose may keep it open, except when the program ends.
    action = caHide;
    OnClose(this, action);
    if (action != caNone || !Application || Application->Terminated()) break;
    // OnClose refused, so the result is cleared; otherwise the next pass would ask again after a
    // single message.
    modalResult_ = mrNone;
  }
  SetVisible(false);
  for (HWND w : disabled) {
    // Handlers run by the loop may have destroyed some of these windows, hence the check.
    if (IsWindow(w)) EnableWindow(w, TRUE);
  }
  if (previous && IsWindow(previous)) SetActiveWindow(previous);
  modal_ = false;
  // Release only posts a message, so the form still exists when modalResult_ is read below.
  if (action == caFree) Release();
  return modalResult_;
}
