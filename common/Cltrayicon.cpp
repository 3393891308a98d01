/*
 * Setters edit one shared record, and the shown flag decides whether a change of icon or tip goes
 * to the shell at once or waits for Show. Dispatch works the other way: it drops messages with a
 * foreign number, remembers the last accepted mouse message and looks the handler up in the
 * inherited list. SetId changes the record without telling the shell, so it belongs before Show; a
 * later modify or delete would otherwise name an id that the shell was never given.
 */
#include "common/Cltrayicon.h"

#include <cstring>
#include <new>

#include "common/Clsystemapi.h"

clTrayIcon::clTrayIcon() {
  memset(&record_, 0, sizeof record_);
  record_.cbSize = kFullSize;
}

clTrayIcon::~clTrayIcon() { Hide(); }

clOrvuObject* clTrayIcon::NewItem() { return new (std::nothrow) clTrayIconFunction; }

BOOL clTrayIcon::Notify(DWORD message) { return SystemApi.Shell_NotifyIconA(message, &record_); }

void clTrayIcon::Modify() {
  if (shown_) Notify(NIM_MODIFY);
}

void clTrayIcon::SetId(int id) {
  record_.uID = static_cast<UINT>(id);
  record_.uCallbackMessage = static_cast<UINT>(id);
  record_.uFlags |= NIF_MESSAGE;
}

void clTrayIcon::SetWindow(HWND window) {
  if (record_.hWnd == window) return;
  // The shell knows an icon by its window and id: a shown icon is taken off under the
  // old window and added under the new one.
  const bool wasShown = shown_;
  Hide();
  record_.hWnd = window;
  if (wasShown) Show();
}

void clTrayIcon::SetIcon(HICON icon) {
  if (icon == record_.hIcon) return;
  if (icon) {
    record_.hIcon = icon;
    record_.uFlags |= NIF_ICON;
    Modify();
    return;
  }
  record_.hIcon = nullptr;
  record_.uFlags &= ~NIF_ICON;
  Hide();
}

void clTrayIcon::SetTip(const char* tip) {
  const size_t length = tip ? strlen(tip) : 0;
  // 63 characters and the ending zero fill the 64-byte tip of the original record (six 4-byte
  // fields + 64 = 88), so a tip that is accepted here also survives the fallback in Show.
  if (length >= 1 && length <= 63) {
    lstrcpynA(record_.szTip, tip, 128);
    record_.uFlags |= NIF_TIP;
  } else {
    record_.uFlags &= ~NIF_TIP;
  }
  Modify();
}

bool clTrayIcon::Show() {
  if (shown_) return true;
  shown_ = Notify(NIM_ADD) != FALSE;
  if (!shown_ && record_.cbSize == kFullSize) {
    // A shell before version 5 knows only the original record.
    record_.cbSize = kOriginalSize;
    shown_ = Notify(NIM_ADD) != FALSE;
    // Both sizes failed, so the size was not the reason; the next Show starts with the full record
    // again.
    if (!shown_) record_.cbSize = kFullSize;
  }
  return shown_;
}

bool clTrayIcon::Hide() {
  if (shown_) {
    Notify(NIM_DELETE);
    shown_ = false;
  }
  return true;
}

void clTrayIcon::AddAgain() {
  if (!shown_) return;
  // Show returns early while the flag is set, so it is cleared to force a new NIM_ADD.
  shown_ = false;
  if (Show()) return;
  // A shell that still has the icon refuses to add it again: it is there.
  shown_ = Notify(NIM_MODIFY) != FALSE;
}

clTrayIconFunction* clTrayIcon::AddHandler(int event, TTrayIconEvent handler) {
  auto* item = static_cast<clTrayIconFunction*>(AddNew());
  if (!item) return nullptr;
  item->Handler = handler;
  item->Event = event;
  return item;
}

clTrayIconFunction* clTrayIcon::FindHandler(int event) {
  for (clOrvuObject* item = First(); item; item = item->Next()) {
    auto* function = static_cast<clTrayIconFunction*>(item);
    if (function->Event == event) return function;
  }
  return nullptr;
}

bool clTrayIcon::CallHandler(int event) {
  clTrayIconFunction* function = FindHandler(event);
  if (!function || !function->Handler.Assigned()) return false;
  function->Handler(this);
  return true;
}

void clTrayIcon::Dispatch(UINT message, WPARAM, LPARAM lp) {
  if (message != record_.uCallbackMessage) return;
  const UINT mouse = static_cast<UINT>(lp);
  switch (mouse) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      lastMouse_ = mouse;
      break;
    case WM_LBUTTONUP:
      if (lastMouse_ == WM_LBUTTONDOWN) CallHandler(kTrayLeftClick);
      break;
    case WM_RBUTTONUP:
      if (lastMouse_ == WM_RBUTTONDOWN) CallHandler(kTrayRightClick);
      break;
    case WM_MBUTTONUP:
      if (lastMouse_ == WM_MBUTTONDOWN) CallHandler(kTrayMiddleClick);
      break;
    case WM_LBUTTONDBLCLK:
      // A double click arrives as down, up, double click, up. Once a handler took it, the stored
      // message no longer equals the button-down and the last up is ignored; without one the first
      // button-down is still stored, and that up counts as a second click.
      if (CallHandler(kTrayLeftDoubleClick)) lastMouse_ = mouse;
      break;
    case WM_RBUTTONDBLCLK:
      if (CallHandler(kTrayRightDoubleClick)) lastMouse_ = mouse;
      break;
    case WM_MBUTTONDBLCLK:
      if (CallHandler(kTrayMiddleDoubleClick)) lastMouse_ = mouse;
      break;
    default:
      break;
  }
}
