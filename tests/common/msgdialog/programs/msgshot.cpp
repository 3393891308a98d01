// Shows the message dialog in each of its kinds, in the language of the system locale,
// and waits with each one on the screen until the script that runs it has taken its
// picture:
//   test_msgshot.exe FOLDER PREFIX
// For each kind it prints key=value lines (charset, button texts, the window's place on
// the screen), then makes the file FOLDER\PREFIX-<kind>.ready and keeps the dialog
// shown until the script deletes that file (30 seconds at most).
#include <windows.h>

#include <cstdio>
#include <string>

#include "../../programs/Probeprint.h"
#include "common/Frmmsgdialog.h"
#include "common/Msgutil.h"
#include "common/Tcllabelbutton.h"
#include "tests/common/msgdialog/Msgdialogsetup.h"
#include "ui/Application.h"
#include "ui/Gradient.h"
#include "ui/Label.h"
#include "ui/Timer.h"

namespace {

struct Shot {
  std::wstring path;
  std::string name;
  TTimer* timer = nullptr;

  // Inside the dialog's loop, once it has been painted: the facts, the picture, then OK/Yes.
  void Take(TObject*) {
    timer->SetEnabled(false);
    TFormMsgDialog* d = FormMsgDialog;
    printf("%s.charset=%d\n", name.c_str(), d->LblMsg->Font()->Charset());
    PrintWide((name + ".left").c_str(), d->LeftButton()->Caption().c_str());
    PrintWide((name + ".right").c_str(), d->RightButton()->IsButtonVisible() ? d->RightButton()->Caption().c_str() : L"");
    RECT r;
    GetWindowRect(d->Handle(), &r);
    printf("%s.window=%ld,%ld,%ld,%ld\n", name.c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top);
    printf("%s.client=%d,%d\n", name.c_str(), d->ClientWidth(), d->ClientHeight());
    fflush(stdout);
    HANDLE ready = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready != INVALID_HANDLE_VALUE) {
      CloseHandle(ready);
      for (int waited = 0; waited < 30000 && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
           waited += 50) {
        Application->ProcessMessages();
        Sleep(50);
      }
    }
    d->LeftButton()->OnClick(d->LeftButton());
  }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 3) return 2;
  const std::wstring folder = argv[1], prefix = argv[2];
  TApplication app;
  if (!app.Initialize()) return 3;
  app.SetTitle(L"Kelvora");
  if (!CreateMsgLanguages()) return 4;
  CreateMsgDialogAsAtStartup(&app);

  std::wstring longPath = L"C:\\Documents and Settings\\All Users\\Documents";
  while (longPath.size() < 400) longPath += L"\\Photographs of the summer holidays";
  longPath = L"Backup File [" + longPath + L"\\IMG_0001.JPG] fail(5)";

  Shot shot;
  shot.timer = new TTimer(&app);
  shot.timer->SetEnabled(false);
  shot.timer->SetInterval(700);
  shot.timer->SetOnTimer(TNotifyEvent(&shot, &Shot::Take));
  auto take = [&](const char* kind) {
    shot.name = kind;
    shot.path = folder + L"\\" + prefix + L"-" + std::wstring(kind, kind + strlen(kind)) + L".ready";
    shot.timer->SetEnabled(true);
  };
  take("question");
  AskYesNo(GetMsg(20330));  // Do you want to delete these files ?
  take("error");
  ShowErrorMsg(GetMsg(20328));  // Please select file(s)!
  take("info");
  ShowInfoMsg(GetMsg(20337));  // Backup finished!
  take("count");
  ShowErrorMsg(WFormatInt(GetMsg(20339), 3));  // Backup finished, 3 files(s) backup fail !
  take("longpath");
  ShowErrorMsg(longPath.c_str());
  // The main program's own look: its body gradient from purple to white.
  FormMsgDialog->JvGradient->SetStartColor(13211827);
  take("question-kelvora");
  AskYesNo(GetMsg(20332));  // Are you going to backup?
  LocalFree(argv);
  return 0;
}
