/*
 * Routes a window's messages to a closure. The object's pointer travels through CreateWindowExW
 * into the window's user data, where WindowProc finds it for later messages.
 */
#include "ui/Messagewindow.h"

namespace {
const wchar_t kClass[] = L"TMessageWindow";
}

TMessageWindow::TMessageWindow(TWndMethod method) : method_(method) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  // The class is registered once and found again by later windows.
  if (!GetClassInfoW(instance, kClass, &wc)) {
    wc = {};
    wc.lpfnWndProc = &TMessageWindow::WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
  }
  handle_ = CreateWindowExW(WS_EX_TOOLWINDOW, kClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, this);
}

TMessageWindow::~TMessageWindow() {
  if (handle_) {
    // Cleared first, so the messages DestroyWindow sends get the default handling instead of
    // reaching the method.
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
}

void TMessageWindow::Default(TMessage& message) const {
  message.Result = DefWindowProcW(handle_, message.Msg, message.WParam, message.LParam);
  message.Handled = true;
}

LRESULT CALLBACK TMessageWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<TMessageWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  // The method gets the messages from the end of the creation on.
  auto* self = reinterpret_cast<TMessageWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // During creation handle_ is still null, because CreateWindowExW has not returned, so the
  // comparison fails.
  if (!self || self->handle_ != hwnd || !self->method_.Assigned()) return DefWindowProcW(hwnd, msg, wp, lp);
  TMessage message = {msg, wp, lp, 0, false};
  // The method may destroy this object; only the message record is used afterwards.
  const TWndMethod method = self->method_;
  method(message);
  // Result is 0 unless the method sets it or calls Default; Handled is not consulted here.
  return message.Result;
}
