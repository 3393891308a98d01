// The application object of every windowed program: a hidden top-level window of class
// "TApplication" whose text is the program's title (other programs of the suite find a
// running program by it and send it WM_CLOSE), the main form, and the message loop,
// which gives the forms their dialog keys (Tab, Enter, Esc, arrows) before dispatching.
// The forms are owned by the application window: minimising the application hides them
// (each gets WM_SHOWWINDOW with FALSE) and restoring it shows them again; a form can
// still be shown, modeless or modal, while the application is minimised. When the
// application window gets the focus it passes it on to the active form.
#pragma once

#include <windows.h>

#include <string>

#include "ui/Closure.h"
#include "ui/Component.h"

class TForm;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Creates the hidden application window; false when it cannot be made.
  bool Initialize();
  HWND Handle() const { return handle_; }
  HINSTANCE Instance() const { return instance_; }

  const std::wstring& Title() const { return title_; }
  void SetTitle(const std::wstring& title);

  // The first form made through SetMainForm (or CreateForm) ends the program when it closes.
  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form);

  // Runs the message loop until Terminate.
  void Run();
  // Handles every waiting message and returns; safe to call from inside a handler.
  void ProcessMessages();
  // Handles one message, or waits for one when none is waiting.
  void HandleMessage();
  // Asks the program to end: the main loop and every modal loop stop.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Restores the application from its minimised state, with the forms that minimising
  // hid, and brings its window forward.
  void Restore();
  // Minimises the application window; the forms it owns are hidden with it.
  void Minimize();
  bool Minimized() const;

  // The form that was activated last (null when it is gone).
  TForm* ActiveForm() const { return activeForm_; }
  // Kept up to date by the forms themselves.
  void FormActivated(TForm* form) { activeForm_ = form; }
  void FormDestroyed(TForm* form);

  // Called when the loop has nothing to do, before it waits.
  TNotifyEvent OnIdle;

  static constexpr const wchar_t* kWindowClass = L"TApplication";

 private:
  bool ProcessMessage();
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);

  HINSTANCE instance_ = nullptr;
  HWND handle_ = nullptr;
  std::wstring title_;
  TForm* mainForm_ = nullptr;
  TForm* activeForm_ = nullptr;
  bool terminated_ = false;
};

// The program's one application object; made by the program's start function.
extern TApplication* Application;
