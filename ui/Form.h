// A top-level window of the class-library layer. The window is made on first use of
// Handle(). Closing follows the usual rules: OnClose may change the close action; the
// application's main form ends the program when it closes; a form set to be freed
// is destroyed from its own posted message, never while its code is on the stack.
#pragma once

#include <windows.h>

#include <string>

#include "ui/Closure.h"
#include "ui/Component.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = Closure<void(TObject*, TCloseAction&)>;

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption);

  void Show();
  void Hide();
  bool Visible() const { return visible_; }
  // Runs OnClose and carries out its action (hide by default; the main form ends the program).
  void Close();
  // Destroys the form once the messages already waiting have been handled.
  void Release();

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TNotifyEvent OnDestroy;

 protected:
  // Window messages of the form; the default handling at the end.
  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT DefaultHandler(UINT msg, WPARAM wp, LPARAM lp);
  virtual DWORD WindowStyle() const;
  virtual DWORD WindowExStyle() const;

  int left_ = CW_USEDEFAULT, top_ = CW_USEDEFAULT, width_ = 320, height_ = 240;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void CreateHandle();

  HWND handle_ = nullptr;
  std::wstring caption_;
  bool visible_ = false;
  bool destroying_ = false;
};
