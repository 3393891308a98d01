#include "ui/Form.h"

#include "ui/Application.h"

namespace {
const wchar_t kFormClass[] = L"TForm";
// Posted to a form that is to destroy itself (Release).
const UINT kReleaseMessage = WM_APP + 0x3F00;
}  // namespace

TForm::TForm(TComponent* owner) : TComponent(owner) {}

TForm::~TForm() {
  destroying_ = true;
  OnDestroy(this);
  if (Application && Application->MainForm() == this) Application->Terminate();
  if (handle_) {
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
}

HWND TForm::Handle() {
  if (!handle_ && !destroying_) CreateHandle();
  return handle_;
}

DWORD TForm::WindowStyle() const { return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN; }
DWORD TForm::WindowExStyle() const { return 0; }

void TForm::CreateHandle() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  if (!GetClassInfoW(instance, kFormClass, &wc)) {
    wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &TForm::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    RegisterClassW(&wc);
  }
  HWND parent = Application ? Application->Handle() : nullptr;
  handle_ = CreateWindowExW(WindowExStyle(), kFormClass, caption_.c_str(), WindowStyle(), left_, top_,
                            width_, height_, parent, nullptr, instance, this);
}

LRESULT CALLBACK TForm::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    reinterpret_cast<TForm*>(cs->lpCreateParams)->handle_ = hwnd;
  }
  auto* self = reinterpret_cast<TForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == kReleaseMessage) {
    delete self;  // nothing of the form is touched after this
    return 0;
  }
  return self->WndProc(msg, wp, lp);
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    Close();
    return 0;
  }
  return DefaultHandler(msg, wp, lp);
}

LRESULT TForm::DefaultHandler(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(handle_, msg, wp, lp); }

void TForm::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  if (handle_) SetWindowTextW(handle_, caption_.c_str());
}

void TForm::Show() {
  if (!Handle()) return;
  visible_ = true;
  ShowWindow(handle_, SW_SHOW);
  OnShow(this);
}

void TForm::Hide() {
  if (!visible_) return;
  visible_ = false;
  if (handle_) ShowWindow(handle_, SW_HIDE);
  OnHide(this);
}

void TForm::Close() {
  TCloseAction action = caHide;
  OnClose(this, action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  if (action == caHide) Hide();
  if (action == caMinimize && handle_) ShowWindow(handle_, SW_MINIMIZE);
  if (action == caFree) Release();
}

void TForm::Release() {
  if (Handle()) PostMessageW(handle_, kReleaseMessage, 0, 0);
}
