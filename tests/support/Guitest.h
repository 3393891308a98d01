// Helpers of the window tests: real mouse and keyboard input (SendInput, as a user's
// hand would give it), running the message loop for a while or until something
// happened, and reading what a window paints.
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "ui/Application.h"
#include "ui/Wincontrol.h"

namespace guitest {

// Handles the waiting messages, then sleeps a little, for the given time.
template <class Round>
void PumpWith(DWORD ms, Round round) {
  const DWORD start = GetTickCount();
  do {
    round();
    Sleep(5);
  } while (GetTickCount() - start < ms);
}

// Pumps until the condition holds or the time is up; gives the condition.
template <class PumpSome>
bool PumpUntilWith(const std::function<bool()>& done, DWORD ms, PumpSome pump) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    pump(10);
  }
  return true;
}

// Handles messages for the given time.
inline void Pump(DWORD ms) {
  PumpWith(ms, [] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  });
}

// Handles messages until the condition holds or the time is up; gives the condition.
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms = 5000) { return PumpUntilWith(done, ms, &Pump); }

// The same through the application's loop, which gives the forms their dialog keys (Tab,
// Enter, Esc, arrows).
inline void PumpApp(DWORD ms) {
  PumpWith(ms, [] { Application->ProcessMessages(); });
}

inline bool PumpAppUntil(const std::function<bool()>& done, DWORD ms = 5000) {
  return PumpUntilWith(done, ms, &PumpApp);
}

// Takes a WM_QUIT that a program told to end left in the thread's queue: the next
// test's message loop would take it and end at once. For the end of such a test.
inline void DropQuitMessage() {
  MSG message;
  while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

inline void SendMouse(DWORD flags, int x = 0, int y = 0) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_ABSOLUTE) {
    in.mi.dx = (x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = (y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  SendInput(1, &in, sizeof(in));
  Pump(30);
}

// Moves the mouse to a screen point.
inline void MoveTo(int x, int y) { SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y); }
// Moves the mouse to a point of a control's client area.
inline void MoveTo(HWND window, int x, int y) {
  POINT p = {x, y};
  ClientToScreen(window, &p);
  MoveTo(p.x, p.y);
}
inline void Press(TMouseButton b = mbLeft) {
  SendMouse(b == mbLeft ? MOUSEEVENTF_LEFTDOWN : b == mbRight ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_MIDDLEDOWN);
}
inline void Release(TMouseButton b = mbLeft) {
  SendMouse(b == mbLeft ? MOUSEEVENTF_LEFTUP : b == mbRight ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_MIDDLEUP);
}
// Moves to a client point of the window and clicks there.
inline void ClickAt(HWND window, int x, int y, TMouseButton b = mbLeft) {
  MoveTo(window, x, y);
  Press(b);
  Release(b);
}

// A key going down or up; the extended keys (arrows, Insert, Delete, Home, End, Page Up
// and Down) are flagged as a keyboard gives them.
inline void SendKey(WORD key, bool up) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = key;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, 0));
  const bool extended = (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE;
  in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
  SendInput(1, &in, sizeof(in));
}

// Presses and releases a key with modifier keys held (VK_CONTROL, VK_MENU, VK_SHIFT).
inline void Tap(WORD key, std::initializer_list<WORD> modifiers = {}) {
  for (WORD m : modifiers) SendKey(m, false);
  SendKey(key, false);
  SendKey(key, true);
  for (auto it = modifiers.end(); it != modifiers.begin();) SendKey(*--it, true);
}

// Types UTF-16 text as the keyboard's characters.
inline void TypeText(const std::wstring& text) {
  for (wchar_t c : text) {
    INPUT in[2] = {};
    for (INPUT& i : in) {
      i.type = INPUT_KEYBOARD;
      i.ki.wScan = c;
      i.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    in[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
  }
}

// A window's client area as it paints itself, in a bitmap of its own.
class Snapshot {
 public:
  explicit Snapshot(TWinControl* control) {
    HWND h = control->Handle();
    RECT rc;
    GetClientRect(h, &rc);
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, rc.right > 0 ? rc.right : 1, rc.bottom > 0 ? rc.bottom : 1);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    SendMessageW(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT);
  }
  ~Snapshot() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  COLORREF Pixel(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// The folder of the running test program, with its trailing backslash.
inline std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

}  // namespace guitest
