#include "ui/Form.h"

#include <vector>

#include "ui/Application.h"

namespace {

// Posted to a form that is to destroy itself (Release).
const UINT kReleaseMessage = WM_APP + 0x3F00;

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

TForm::~TForm() {
  OnDestroy(this);
  if (Application) Application->FormDestroyed(this);
  DestroyContents();
}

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
    visible_ = false;
    ShowWindow(h, SW_HIDE);
    OnHide(this);
  }
}

void TForm::Close() {
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  TCloseAction action = caHide;
  OnClose(this, action);
  if (action == caNone) return;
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
    if (!Application || Application->Terminated()) modalResult_ = mrCancel;
    if (modalResult_ == mrNone) continue;
    // The form is closing: OnClose may keep it open, except when the program ends.
    action = caHide;
    OnClose(this, action);
    if (action != caNone || !Application || Application->Terminated()) break;
    modalResult_ = mrNone;
  }
  SetVisible(false);
  for (HWND w : disabled) {
    if (IsWindow(w)) EnableWindow(w, TRUE);
  }
  if (previous && IsWindow(previous)) SetActiveWindow(previous);
  modal_ = false;
  if (action == caFree) Release();
  return modalResult_;
}
