// A hidden top-level window whose messages go to a method (a closure). It receives
// broadcasts (device changes, power and session messages) and serves as the window of
// timers and notification-area icons. The method sets the message's result; messages
// it leaves alone are passed to the default handling (Default).
#pragma once

#include <windows.h>

#include "ui/Closure.h"

struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
  // Set by Default: the default window procedure answered the message.
  bool Handled;
};

using TWndMethod = Closure<void(TMessage&)>;

class TMessageWindow {
 public:
  explicit TMessageWindow(TWndMethod method);
  ~TMessageWindow();
  TMessageWindow(const TMessageWindow&) = delete;
  TMessageWindow& operator=(const TMessageWindow&) = delete;

  HWND Handle() const { return handle_; }
  void SetMethod(TWndMethod method) { method_ = method; }
  // The default window procedure's answer to a message.
  void Default(TMessage& message) const;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  HWND handle_ = nullptr;
  TWndMethod method_;
};
