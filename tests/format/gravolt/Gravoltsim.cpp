// A test build of Gravolt whose devices are the simulated machine: the program's own
// start (RunGravolt) on a PC with an internal disk (C:, Windows) and a USB hub, driven
// through a scenario by real mouse and keyboard input, as a user would drive it.
//
//   GravoltSim.exe SCENARIO FOLDER
//     lists     product disks and letters that come and go: the lists and Start
//     shots     a whole-disk format with verify: pictures before, during and after
//     unplug    the product disk pulled out during a format
//     instance  minimised, waits to be raised by a second start
//     second    a second start (the machine without any disk)
// Facts go to standard output as key=value lines. Before each picture the program makes
// FOLDER\NAME.ready holding the screen rectangle to take ("x,y,w,h") and waits until the
// script has deleted it. The program ends with exit code 0 when the scenario ran to its
// end (its main window closed by the Close button), 3 when a step timed out.
#include <windows.h>
#include <winioctl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Frmmsgdialog.h"
#include "common/Tcllabelbutton.h"
#include "device/Cldrive.h"
#include "device/Clfunctiondisk.h"
#include "format/Clformat32pagelist.h"
#include "format/Cldriveformatverify.h"
#include "format/Frmformat.h"
#include "format/Frmformatmain.h"
#include "format/Gravoltmain.h"
#include "tests/simmachine/Clsimmachine.h"
#include "ui/Application.h"
#include "ui/Checkbox.h"
#include "ui/Combobox.h"
#include "ui/Label.h"
#include "ui/Specialprogress.h"
#include "ui/Statictext.h"

namespace {

struct Step {
  const char* name;
  std::function<bool()> done;  // true when the step is over
};

std::wstring folder;
std::vector<Step> steps;
size_t current = 0;
DWORD stepStarted = 0;
bool inTick = false;
bool timedOut = false;

void Print(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

std::string Narrow(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
  return out;
}

// The screen rectangle around the windows of the program that are shown.
RECT ShownWindows() {
  RECT all = {0, 0, 0, 0};
  for (TForm* form : {static_cast<TForm*>(FormFormatMain), static_cast<TForm*>(FormFormat),
                      static_cast<TForm*>(FormMsgDialog)}) {
    if (!form || !form->HandleAllocated() || !IsWindowVisible(form->Handle())) continue;
    RECT r;
    GetWindowRect(form->Handle(), &r);
    if (all.right == 0) {
      all = r;
    } else {
      UnionRect(&all, &all, &r);
    }
  }
  return all;
}

// Makes NAME.ready and waits until the script took the picture and deleted it (or,
// not waiting, goes on processing messages: a second start talks to this process).
void Picture(const char* name, bool wait = true) {
  const std::wstring path = folder + L"\\" + std::wstring(name, name + strlen(name)) + L".ready";
  const RECT r = ShownWindows();
  // Paints still pending (a form changed just before a message box came up) are done
  // now: this thread sleeps while the picture is taken and would not paint them.
  for (TForm* form : {static_cast<TForm*>(FormFormatMain), static_cast<TForm*>(FormFormat),
                      static_cast<TForm*>(FormMsgDialog)}) {
    if (form && form->HandleAllocated()) {
      RedrawWindow(form->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
  }
  GdiFlush();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char text[64];
  const int n = snprintf(text, sizeof(text), "%ld,%ld,%ld,%ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
  DWORD written;
  WriteFile(file, text, n, &written, nullptr);
  CloseHandle(file);
  if (!wait) return;
  for (int waited = 0; waited < 60000 && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; waited += 50) {
    Sleep(50);
  }
}

void SendMouse(DWORD flags, int x = 0, int y = 0) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_ABSOLUTE) {
    in.mi.dx = (x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = (y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  SendInput(1, &in, sizeof(in));
}

// A click of the user in the middle of a control (the input is handled by the loop later).
void ClickOn(TWinControl* window, int left, int top, int width, int height) {
  POINT p = {left + width / 2, top + height / 2};
  ClientToScreen(window->Handle(), &p);
  SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, p.x, p.y);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  SendMouse(MOUSEEVENTF_LEFTUP);
}

void ClickButton(TForm* form, TclLabelButton* button) {
  ClickOn(form, button->GetButtonLeft(), button->GetButtonTop(), button->GetButtonWidth(), button->GetButtonHeight());
}

void PressEnter() {
  INPUT in[2] = {};
  for (INPUT& i : in) {
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = VK_RETURN;
  }
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

std::string Items(TCustomComboBox* combo, bool wide) {
  std::string out;
  for (int i = 0; i < combo->Count(); ++i) {
    if (i) out += "|";
    out += wide ? Narrow(static_cast<TTntComboBox*>(combo)->Items(i)) : static_cast<TComboBox*>(combo)->Items(i);
  }
  return out;
}

bool MainReady() { return Format32PageList && Format32PageList->Activated() && FormFormatMain; }
bool StartEnabled() { return Format32PageList->StartButton()->Enabled(); }
bool DialogShown() { return FormFormat && FormFormat->Modal(); }
bool MessageShown() { return FormMsgDialog && FormMsgDialog->Modal(); }

void ReportLists(const char* key) {
  Print(std::string(key) + ".disks=" + Items(FormFormatMain->ComboDisk, false));
  Print(std::string(key) + ".drives=" + Items(FormFormatMain->ComboDrive, true));
  Print(std::string(key) + ".start=" + (StartEnabled() ? "1" : "0"));
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (inTick || current >= steps.size()) return;
  inTick = true;
  if (stepStarted == 0) stepStarted = GetTickCount();
  if (steps[current].done()) {
    ++current;
    stepStarted = 0;
  } else if (GetTickCount() - stepStarted > 60000) {
    Print(std::string("timeout=") + steps[current].name);
    timedOut = true;
    current = steps.size();
    if (Application) Application->Terminate();
  }
  inTick = false;
}

// A step that acts once and is over.
Step Do(const char* name, std::function<void()> action) {
  return {name, [action] {
            action();
            return true;
          }};
}

void CloseMain(std::vector<Step>& s) {
  s.push_back({"main ready to close", [] { return MainReady() && !DialogShown() && !MessageShown(); }});
  s.push_back(Do("close", [] { ClickButton(FormFormatMain, Format32PageList->CloseButton()); }));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 3) return 2;
  const std::wstring scenario = argv[1];
  folder = argv[2];

  clSimMachine machine;
  // A verify of every cluster sends one request each; nothing here reads them back.
  machine.keepRequests = false;
  // The program's clock runs: the device window's quiet second and the progress display.
  SystemApi.GetTickCount = &::GetTickCount;
  clSimDisk* internal = machine.AddDisk(nullptr);
  internal->busType = 1;
  machine.AddVolume(internal, 63, 8000000, 0x07, 'C');
  clSimNode* root = machine.AddHostController("Intel(R) 82801DB/DBM USB2 Enhanced Host Controller - 24CD");
  clSimNode* hub = machine.AddHub(root, "Generic USB Hub");
  clSimProductDisk first = machine.AddProductDisk(hub, clSimChipVariant::Jm20338, "P0001", "GH");
  clSimProductDisk second;

  auto plug = [&](clSimNode* node) { machine.Plug(node); };
  auto unplug = [&](clSimNode* node) { machine.Unplug(node); };

  if (scenario == L"lists") {
    steps.push_back({"empty", [] {
                       if (!MainReady()) return false;
                       ReportLists("empty");
                       return true;
                     }});
    steps.push_back(Do("plug first", [&] { plug(first.device); }));
    steps.push_back({"first listed", [] {
                       if (FormFormatMain->ComboDrive->Count() < 3) return false;
                       ReportLists("first");
                       return true;
                     }});
    steps.push_back(Do("plug second", [&] {
      second = machine.AddProductDisk(hub, clSimChipVariant::Jm20339, "P0002", "KJ");
      plug(second.device);
    }));
    steps.push_back({"second listed", [] {
                       if (FormFormatMain->ComboDisk->Count() < 2) return false;
                       FormFormatMain->ComboDisk->SetItemIndex(1);
                       FormFormatMain->ComboDisk->OnChange(FormFormatMain->ComboDisk);
                       ReportLists("second");
                       FormFormatMain->ComboDisk->SetItemIndex(0);
                       FormFormatMain->ComboDisk->OnChange(FormFormatMain->ComboDisk);
                       FormFormatMain->ComboDrive->SetItemIndex(2);  // H:
                       Print("selected=" + Narrow(FormFormatMain->ComboDrive->Items(2)));
                       return true;
                     }});
    steps.push_back(Do("pull H", [&] { unplug(first.volumes[1]->node); }));
    steps.push_back({"H gone", [] {
                       if (FormFormatMain->ComboDrive->Count() != 2) return false;
                       ReportLists("pulled");
                       return true;
                     }});
    CloseMain(steps);
  } else if (scenario == L"shots" || scenario == L"unplug") {
    const bool shots = scenario == L"shots";
    plug(first.device);
    steps.push_back({"listed", [] {
                       if (!MainReady() || FormFormatMain->ComboDrive->Count() < 3) return false;
                       ReportLists("before");
                       return true;
                     }});
    if (shots) {
      steps.push_back(Do("main picture", [] { Picture("main"); }));
    } else {
      steps.push_back(Do("select G", [] { FormFormatMain->ComboDrive->SetItemIndex(1); }));
    }
    steps.push_back(Do("start", [] { ClickButton(FormFormatMain, Format32PageList->StartButton()); }));
    steps.push_back({"dialog", [shots] {
                       if (!DialogShown()) return false;
                       Print("dialog.target=" + Narrow(FormFormat->LblDriveName->Caption()));
                       Print("dialog.capacity=" + Narrow(FormFormat->STextCapcity->Caption()));
                       if (shots) Picture("dialog-before");
                       return true;
                     }});
    steps.push_back(Do("verify on", [] {
      TCheckBox* box = FormFormat->CheckQuickFormat;
      ClickOn(FormFormat, box->Left(), box->Top(), 16, box->Height());
    }));
    steps.push_back({"quick format off", [] { return !FormFormat->CheckQuickFormat->Checked(); }});
    steps.push_back(Do("start format", [] { ClickButton(FormFormat, FormFormat->StartButton()); }));
    // Each verify takes a little time, so that the run lasts some seconds.
    first.disk->duringRequest = [](DWORD code) {
      if (code != IOCTL_DISK_VERIFY) return;
      LARGE_INTEGER f, a, b;
      QueryPerformanceFrequency(&f);
      QueryPerformanceCounter(&a);
      do QueryPerformanceCounter(&b);
      while ((b.QuadPart - a.QuadPart) * 1000000 / f.QuadPart < 40);
    };
    steps.push_back({"during", [&, shots] {
                       clDriveFormatVerify* engine = FormFormat->Engine();
                       if (!engine || !FormFormat->Running() || !FormFormat->LblCluster->Visible()) return false;
                       if (engine->CurrentVerifyCluster() < engine->ClusterEnd() / 4) return false;
                       Print("during.cluster=" + Narrow(FormFormat->LblCluster->Caption()));
                       Print("during.progress=" + std::to_string(FormFormat->ProgressBar->Position()));
                       if (shots) {
                         Picture("dialog-during");
                       } else {
                         unplug(first.device);
                       }
                       return true;
                     }});
    steps.push_back({"result", [shots] {
                       if (!MessageShown()) return false;
                       Print("result=" + Narrow(FormMsgDialog->LblMsg->Caption()));
                       if (shots) Picture("dialog-after");
                       PressEnter();
                       return true;
                     }});
    steps.push_back({"after", [shots] {
                       if (DialogShown() || MessageShown()) return false;
                       if (FormFormatMain->ComboDrive->Count() != (shots ? 2 : 0)) return false;
                       ReportLists("after");
                       if (shots) Picture("main-after");
                       return true;
                     }});
    CloseMain(steps);
  } else if (scenario == L"instance") {
    steps.push_back({"minimise", [] {
                       if (!MainReady()) return false;
                       Application->Minimize();
                       Print("minimised=" + std::string(Application->Minimized() ? "1" : "0"));
                       Picture("instance", false);
                       return true;
                     }});
    steps.push_back({"raised", [] {
                       if (Application->Minimized()) return false;
                       Print("raised=1");
                       return true;
                     }});
    CloseMain(steps);
  }
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, &Tick);
  const int rc = RunGravolt();
  KillTimer(nullptr, timer);
  Print("exit=" + std::to_string(rc));
  Print(std::string("steps=") + (current >= steps.size() && !timedOut ? "all" : "cut"));
  LocalFree(argv);
  return timedOut ? 3 : rc;
}
