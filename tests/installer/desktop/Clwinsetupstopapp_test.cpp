// Closing a running program through its application window, against a real second
// process (test_stopapphost.exe) that closes, ignores WM_CLOSE, hangs or is not there.
#include "installer/Clwinsetupstopapp.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "tests/installer/Setuptestsupport.h"

namespace {

std::string HostPath() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of("\\/") + 1) + "test_stopapphost.exe";
}

// The second program, started in a mode with a title of this test's own (tests run
// side by side on one desktop); ends it at the latest when the test ends.
class clHost {
 public:
  clHost(const char* mode, const std::string& title) {
    std::string event = UniqueName("OrvuStopAppReady");
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
    std::string cmd = "\"" + HostPath() + "\" " + mode + " \"" + title + "\" " + event;
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
    // Wine can take a few seconds to start a program.
    if (started) started = WaitForSingleObject(ready, 30000) == WAIT_OBJECT_0;
    CloseHandle(ready);
  }
  ~clHost() {
    if (pi_.hProcess) {
      if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
  }
  // The exit code once the program has ended; -1 when it does not end in time.
  int ExitCode(DWORD waitMs = 15000) {
    if (WaitForSingleObject(pi_.hProcess, waitMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<int>(code);
  }
  bool started = false;

 private:
  PROCESS_INFORMATION pi_ = {};
};

void EndHost(const std::string& windowTitle) {
  HWND w = FindWindowA("TApplication", windowTitle.c_str());
  ASSERT_NE(w, nullptr);
  PostMessageA(w, WM_APP, 0, 0);
}

// The item, with a title of the test's own, and the program it is to close.
class StopApp : public ::testing::Test {
 protected:
  void SetUp() override { item.Title = title; }
  void Start(const char* mode) {
    host.reset(new clHost(mode, title));
    ASSERT_TRUE(host->started) << mode;
  }
  // One step: its result, and in *took how long it took.
  int TimedStep(DWORD* took) {
    DWORD start = GetTickCount();
    int rc = item.DoStep();
    *took = GetTickCount() - start;
    return rc;
  }

  std::string title = UniqueName("Kelvora ");
  clWinSetupStopApp item;
  std::unique_ptr<clHost> host;
};

// No application window with the title: finished at the first step, nothing sent. A
// window of another class with the title, and an application window whose title only
// begins with it, are not the program.
TEST_F(StopApp, NoWindowFinishesAtOnceAndSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(Start("decoys"));
  EXPECT_EQ(item.TotalSteps(), 20);
  DWORD took;
  EXPECT_EQ(TimedStep(&took), 0);
  EXPECT_TRUE(item.IsFinished());
  EXPECT_LT(took, 900u) << "no second of waiting";
  EndHost(title + " Setup");
  EXPECT_EQ(host->ExitCode(), 0) << "WM_CLOSE messages received";
}

// A program that closes at the first WM_CLOSE: one failing attempt of about a second,
// then the second step finds no window.
TEST_F(StopApp, ClosesAtTheFirstMessage) {
  ASSERT_NO_FATAL_FAILURE(Start("closes"));
  DWORD took;
  EXPECT_EQ(TimedStep(&took), 0);
  EXPECT_EQ(item.DoneSteps(), 1);
  EXPECT_GE(took, 900u);
  EXPECT_EQ(host->ExitCode(), 1);
  EXPECT_EQ(item.DoStep(), 0);
  EXPECT_TRUE(item.IsFinished());
}

// A minimised program is restored before it is asked to close.
TEST_F(StopApp, MinimisedWindowIsRestoredFirst) {
  ASSERT_NO_FATAL_FAILURE(Start("iconic"));
  HWND w = FindWindowA("TApplication", title.c_str());
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(IsIconic(w));
  EXPECT_EQ(item.DoStep(), 0);
  EXPECT_EQ(host->ExitCode(), 101) << "one WM_CLOSE, received while restored";
}

// A program that ignores WM_CLOSE gets exactly twenty, one per step, and the
// twentieth failure ends the item with 20004 without another look.
TEST_F(StopApp, IgnoredTwentyTimesGives20004) {
  ASSERT_NO_FATAL_FAILURE(Start("ignores"));
  for (int step = 1; step < 20; ++step) {
    ASSERT_EQ(item.DoStep(), 0) << step;
    ASSERT_EQ(item.DoneSteps(), step);
  }
  EXPECT_EQ(item.DoStep(), kSetupAppNotClosed);
  EXPECT_EQ(item.DoneSteps(), 19);
  EXPECT_FALSE(item.IsFinished());
  EndHost(title);
  EXPECT_EQ(host->ExitCode(), 20);
}

// A program that handles no messages cannot hold the installer: one attempt is bounded
// by the send's time-out and the second of waiting.
TEST_F(StopApp, HungProgramIsBounded) {
  ASSERT_NO_FATAL_FAILURE(Start("hangs"));
  DWORD took;
  EXPECT_EQ(TimedStep(&took), 0);
  EXPECT_EQ(item.DoneSteps(), 1);
  EXPECT_LT(took, clWinSetupStopApp::kCloseTimeoutMs + 4000) << "took " << took << " ms";
}

}  // namespace
