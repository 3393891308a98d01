// A running program as the installer finds it: test_stopapphost.exe MODE TITLE [READY].
// It makes an application window of class "TApplication" titled TITLE, sets the named
// event READY when it is up, and counts the WM_CLOSE messages that reach that window.
//   closes   WM_CLOSE ends the program (the count is 1).
//   ignores  WM_CLOSE is counted and ignored; WM_APP ends the program.
//   iconic   the window starts minimised; WM_CLOSE ends the program. The exit code adds
//            100 when the window was no longer minimised when WM_CLOSE came.
//   hangs    the window is made and the program stops handling messages for a minute.
//   decoys   no application window with TITLE: one of class "TApplication" titled
//            TITLE + " Setup" and one of another class titled TITLE; WM_APP ends it.
// Exit code: the number of WM_CLOSE messages (plus 100, see iconic); 90 for bad use.
#include <windows.h>

#include <string>

#include "ui/Application.h"

namespace {

std::wstring mode;
int closes = 0;
bool restoredAtClose = false;
WNDPROC original = nullptr;

LRESULT CALLBACK Counting(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    ++closes;
    restoredAtClose = !IsIconic(hwnd);
    if (mode == L"ignores" || mode == L"decoys") return 0;
  }
  if (msg == WM_APP) {
    Application->Terminate();
    return 0;
  }
  return CallWindowProcW(original, hwnd, msg, wp, lp);
}

LRESULT CALLBACK Decoy(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    ++closes;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 3) return 90;
  mode = argv[1];
  std::wstring title = argv[2];
  auto* app = new TApplication();
  if (!app->Initialize()) return 91;
  app->SetTitle(mode == L"decoys" ? title + L" Setup" : title);
  original = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(app->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Counting)));
  if (mode == L"decoys") {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &Decoy;
    wc.hInstance = instance;
    wc.lpszClassName = L"TFormMain";
    RegisterClassW(&wc);
    CreateWindowW(wc.lpszClassName, title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
  }
  if (mode == L"iconic") app->Minimize();
  if (argc > 3) {
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    if (ready) {
      SetEvent(ready);
      CloseHandle(ready);
    }
  }
  if (mode == L"hangs") {
    Sleep(60000);
  } else {
    app->Run();
  }
  delete app;
  LocalFree(argv);
  return closes + (mode == L"iconic" && restoredAtClose ? 100 : 0);
}
