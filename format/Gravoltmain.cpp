#include "format/Gravoltmain.h"

#include <windows.h>

#include <exception>
#include <string>

#include "format/Frmformatmain.h"
#include "ui/Application.h"

const wchar_t kGravoltTitle[] = L"FAT32 Format";

namespace {

// The application's error box for an exception that reached the start function.
void ShowExceptionBox(const char* what) {
  std::wstring text;
  for (const char* c = what ? what : ""; *c; ++c) text += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  MessageBoxW(Application ? Application->Handle() : nullptr, text.c_str(), kGravoltTitle, MB_OK | MB_ICONERROR);
}

// A running Gravolt is raised; true when there was one.
bool RaiseRunningInstance() {
  HWND running = FindWindowW(TApplication::kWindowClass, kGravoltTitle);
  if (!running) return false;
  // The running program restores itself with its forms.
  if (IsIconic(running)) SendMessageTimeoutW(running, WM_SYSCOMMAND, SC_RESTORE, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
  SetForegroundWindow(running);
  return true;
}

}  // namespace

int RunGravolt() {
  if (RaiseRunningInstance()) return 0;
  try {
    TApplication application;
    if (!application.Initialize()) return 1;
    application.SetTitle(kGravoltTitle);
    auto* form = new TFormFormatMain(&application);
    application.SetMainForm(form);
    if (form->Started()) form->Show();
    application.Run();
    return form->Started() ? 0 : 1;
  } catch (const std::exception& e) {
    ShowExceptionBox(e.what());
  } catch (...) {
    ShowExceptionBox("");
  }
  return 1;
}
