/*
 * Tests the application object from outside and from inside. The first test starts a separate host
 * program, finds its hidden window by class and title, and closes it with a message; the others
 * create a TApplication in the test process and check its message loop and its ownership of forms.
 */
#include "ui/Application.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/Form.h"

namespace {

// The host program is expected in the same folder as the running test program.
std::wstring HostPath() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  return p.substr(0, p.find_last_of(L"\\/") + 1) + L"test_apphost.exe";
}

// Looks every 50 ms, because a new process needs time to create its window. The time is counted in
// sleeps: 15000 allows 301 looks, and 0 still allows one.
HWND FindAppWindow(const std::wstring& title, DWORD waitMs) {
  for (DWORD waited = 0; waited <= waitMs; waited += 50) {
    if (HWND w = FindWindowW(TApplication::kWindowClass, title.c_str())) return w;
    Sleep(50);
  }
  return nullptr;
}

// Another process finds the program by its application window and closes it with
// WM_CLOSE, the way the installer and the restart helper do.
TEST(ApplicationWindow, ClosedFromAnotherProcessEndsCleanly) {
  // The process id keeps test programs running at the same time from finding each other's host
  // window.
  const std::wstring title = L"Orvu Host " + std::to_wstring(GetCurrentProcessId());
  std::wstring cmd = L"\"" + HostPath() + L"\" \"" + title + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      << GetLastError();
  HWND app = FindAppWindow(title, 15000);
  ASSERT_NE(app, nullptr) << "no TApplication window titled " << std::string(title.begin(), title.end());
  wchar_t cls[64] = {};
  GetClassNameW(app, cls, 64);
  EXPECT_STREQ(cls, L"TApplication");
  EXPECT_FALSE(IsWindowVisible(app));

  SendMessageW(app, WM_CLOSE, 0, 0);
  // SendMessageW returns once the window has handled the message, which can be before the process
  // has ended; the exit code is final only after this wait.
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 15000), WAIT_OBJECT_0) << "program did not end";
  // Starts at a value other than the expected 0, so that a failed query cannot pass as a clean
  // exit.
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(FindWindowW(TApplication::kWindowClass, title.c_str()), nullptr);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

struct TimerProbe {
  int ticks = 0;
  TApplication* app = nullptr;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {}
};

TEST(ApplicationLoop, TerminateEndsRunAndProcessMessagesKeepsWorking) {
  TApplication app;
  ASSERT_TRUE(app.Initialize());
  app.SetTitle(L"Loop test");
  wchar_t text[64] = {};
  GetWindowTextW(app.Handle(), text, 64);
  EXPECT_STREQ(text, L"Loop test");

  // A message handled inside ProcessMessages, which itself runs ProcessMessages again.
  static int depth = 0, maxDepth = 0;
  struct Nested {
    static void CALLBACK Proc(HWND, UINT, UINT_PTR id, DWORD) {
      // A timer repeats until it is killed; killing it first makes each one fire a single level.
      KillTimer(nullptr, id);
      ++depth;
      maxDepth = depth > maxDepth ? depth : maxDepth;
      if (depth < 3) {
        SetTimer(nullptr, 0, 1, &Proc);
        // Levels 1 and 2 each start a timer and pump until level 3 has run, which starts none, and
        // then all unwind. The limit on rounds turns a loop that does not nest into a failed check
        // instead of a hang.
        for (int i = 0; i < 50 && maxDepth < 3; ++i) {
          Sleep(2);
          Application->ProcessMessages();
        }
      }
      --depth;
    }
  };
  SetTimer(nullptr, 0, 1, &Nested::Proc);
  for (int i = 0; i < 200 && maxDepth < 3; ++i) {
    Sleep(2);
    app.ProcessMessages();
  }
  EXPECT_EQ(maxDepth, 3);

  // Terminate from a message handled inside the loop ends Run.
  struct Stopper {
    static void CALLBACK Proc(HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      Application->Terminate();
    }
  };
  // Set before Run, which blocks: its own loop has to deliver the timer that stops it.
  SetTimer(nullptr, 0, 10, &Stopper::Proc);
  app.Run();
  EXPECT_TRUE(app.Terminated());
}

TEST(ApplicationComponents, OwnerDestroysOwnedFormsAndEarlyDeleteUnlinks) {
  TApplication app;
  ASSERT_TRUE(app.Initialize());
  int destroyed = 0;
  struct Counter {
    int* n;
    void Destroyed(TObject*) { ++*n; }
  } counter{&destroyed};
  auto* a = new TForm(&app);
  auto* b = new TForm(&app);
  a->OnDestroy = TNotifyEvent(&counter, &Counter::Destroyed);
  b->OnDestroy = TNotifyEvent(&counter, &Counter::Destroyed);
  EXPECT_EQ(app.ComponentCount(), 2);
  delete a;  // deleted early: leaves the owner's list
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(app.ComponentCount(), 1);
  EXPECT_EQ(app.Component(0), b);
  // Removes b while counter and destroyed still exist; they are declared after app and so go out
  // of scope before it. A total of 2 also shows that a's handler did not run again.
  app.DestroyComponents();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(app.ComponentCount(), 0);
}

}  // namespace
