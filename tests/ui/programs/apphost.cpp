// A program that lives until another program closes it through its application window:
// test_apphost.exe TITLE. Exit code 0 when the main form's OnClose ran exactly once, the
// loop ended and everything was destroyed after it; 10 + n otherwise.
#include <windows.h>

#include "ui/Application.h"
#include "ui/Form.h"

namespace {
struct Host {
  int closes = 0;
  int destroys = 0;
  void FormClose(TObject*, TCloseAction& action) {
    ++closes;
    action = caFree;  // the main form still only ends the loop; it is freed after it
  }
  void FormDestroy(TObject*) { ++destroys; }
};
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 2) return 2;
  Host host;
  auto* app = new TApplication();
  if (!app->Initialize()) return 3;
  app->SetTitle(argv[1]);
  auto* form = new TForm(app);
  app->SetMainForm(form);
  form->SetCaption(argv[1]);
  form->OnClose = TCloseEvent(&host, &Host::FormClose);
  form->OnDestroy = TNotifyEvent(&host, &Host::FormDestroy);
  form->Show();
  app->Run();
  if (host.destroys != 0) return 11;
  delete app;
  if (host.destroys != 1) return 12;
  if (host.closes != 1) return 13;
  LocalFree(argv);
  return 0;
}
