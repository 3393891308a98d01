#include "ui/Application.h"

#include "ui/Form.h"

TApplication* Application = nullptr;

namespace {

// Posted to the application window when it got the focus: passes it on to a form.
const UINT kEnterMessage = WM_APP + 0x3F01;

// The keys that a form handles as dialog keys when the focused control does not want them.
bool HandledAsDialogKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  auto* form = dynamic_cast<TForm*>(TWinControl::FromHandle(GetAncestor(msg.hwnd, GA_ROOT)));
  return form && form->DialogKey(msg);
}

}  // namespace

TApplication::TApplication() : instance_(GetModuleHandleW(nullptr)) {
  if (!Application) Application = this;
}

TApplication::~TApplication() {
  // Forms owned by the application go first, while the application window still exists.
  DestroyComponents();
  if (handle_) DestroyWindow(handle_);
  if (Application == this) Application = nullptr;
}

bool TApplication::Initialize() {
  if (handle_) return true;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &TApplication::WindowProc;
  wc.hInstance = instance_;
  wc.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(1));
  if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kWindowClass;
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  // A hidden, zero-sized top-level window that carries the title in the task bar.
  handle_ = CreateWindowExW(0, kWindowClass, title_.c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                            nullptr, nullptr, instance_, this);
  return handle_ != nullptr;
}

void TApplication::SetTitle(const std::wstring& title) {
  title_ = title;
  if (handle_) SetWindowTextW(handle_, title_.c_str());
}

void TApplication::SetMainForm(TForm* form) {
  if (!mainForm_) mainForm_ = form;
}

void TApplication::FormDestroyed(TForm* form) {
  if (activeForm_ == form) activeForm_ = nullptr;
  if (mainForm_ == form) {
    // The program ends with its main form.
    mainForm_ = nullptr;
    Terminate();
  }
}

LRESULT CALLBACK TApplication::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<TApplication*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && self->handle_ == hwnd) return self->WndProc(msg, wp, lp);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT TApplication::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      // Another program asks this one to end: close the main form, which ends the
      // loop; the objects are destroyed after the loop, never from inside a handler.
      if (mainForm_) {
        mainForm_->Close();
      } else {
        Terminate();
      }
      return 0;
    case WM_ENDSESSION:
      if (wp) Terminate();
      return 0;
    case WM_SYSCOMMAND:
      // A restore asked from outside (a second start of the program) brings the forms
      // back too.
      if ((wp & 0xFFF0) == SC_RESTORE) {
        Restore();
        return 0;
      }
      break;
    case WM_SETFOCUS:
      PostMessageW(handle_, kEnterMessage, 0, 0);
      break;
    case kEnterMessage:
      if (!IsIconic(handle_) && GetFocus() == handle_) {
        TForm* form = activeForm_ ? activeForm_ : mainForm_;
        if (form && form->HandleAllocated() && IsWindowVisible(form->Handle()) && IsWindowEnabled(form->Handle())) {
          ::SetFocus(form->Handle());
        }
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(handle_, msg, wp, lp);
}

bool TApplication::ProcessMessage() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  if (HandledAsDialogKey(msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void TApplication::ProcessMessages() {
  while (ProcessMessage()) {
  }
}

void TApplication::HandleMessage() {
  if (!ProcessMessage()) {
    OnIdle(this);
    if (!terminated_) WaitMessage();
  }
}

void TApplication::Run() {
  while (!terminated_) HandleMessage();
}

void TApplication::Terminate() {
  if (!terminated_) PostQuitMessage(0);
  terminated_ = true;
}

void TApplication::Restore() {
  if (handle_ && IsIconic(handle_)) {
    ShowWindow(handle_, SW_RESTORE);
    ShowOwnedPopups(handle_, TRUE);
  }
  if (mainForm_ && mainForm_->Handle() && IsIconic(mainForm_->Handle())) ShowWindow(mainForm_->Handle(), SW_RESTORE);
}

void TApplication::Minimize() {
  if (!handle_ || IsIconic(handle_)) return;
  ShowWindow(handle_, SW_MINIMIZE);
  // Windows hides the windows of a minimised owner by itself; Wine does not. Hidden this
  // way, they come back with ShowOwnedPopups when the application is restored.
  ShowOwnedPopups(handle_, FALSE);
}

bool TApplication::Minimized() const { return handle_ && IsIconic(handle_); }
