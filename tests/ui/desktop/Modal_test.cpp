// Modal forms, timers and hidden message windows: the message loops of the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Guitest.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Messagewindow.h"
#include "ui/Timer.h"

namespace {

// A modal form with a timer that acts once after the form is shown, and a log of what
// happened.
struct Step {
  // Borrowed, not owned: the steps of one test write into the same list, so the events of nested
  // forms stand in the order in which they happened.
  std::vector<std::string>* log;
  TForm* form;
  std::string name;
  std::function<void()> action;
  TTimer* timer;

  // The four handlers hold this object's address, so a Step has to stay where it was built while
  // its form can still fire events. The timer has the form as its owner and stays off until the
  // form is shown.
  Step(std::vector<std::string>* l, TForm* f, std::string n, unsigned ms, std::function<void()> a)
      : log(l), form(f), name(std::move(n)), action(std::move(a)), timer(new TTimer(f)) {
    timer->SetEnabled(false);
    timer->SetInterval(ms);
    timer->SetOnTimer(TNotifyEvent(this, &Step::Tick));
    form->OnClose = TCloseEvent(this, &Step::Closing);
    form->OnShow = TNotifyEvent(this, &Step::Shown);
    form->OnHide = TNotifyEvent(this, &Step::Hidden);
  }
  // The timer is stopped before the action runs, because the action may open another modal loop.
  // That loop dispatches timer messages too, and a second tick would run the action again inside
  // itself.
  void Tick(TObject*) {
    timer->SetEnabled(false);
    log->push_back(name + ".tick");
    action();
  }
  void Closing(TObject*, TCloseAction&) { log->push_back(name + ".close"); }
  // Starting the timer here counts the delay from the moment the form is shown, so the action runs
  // inside the loop of ShowModal.
  void Shown(TObject*) {
    log->push_back(name + ".show");
    timer->SetEnabled(true);
  }
  void Hidden(TObject*) { log->push_back(name + ".hide"); }
};

std::string Join(const std::vector<std::string>& log) {
  std::string s;
  for (auto& e : log) s += (s.empty() ? "" : " ") + e;
  return s;
}

class ModalTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(app.Initialize()); }
  // Some tests end the application, and a quit message left in the thread's queue would end the
  // loops of the next test.
  void TearDown() override { guitest::DropQuitMessage(); }
  // The form is owned by app, so a test that does not delete it leaves that to the application
  // object.
  TForm* NewForm() {
    auto* f = new TForm(&app);
    f->SetBounds(50, 50, 200, 100);
    return f;
  }
  TApplication app;
  std::vector<std::string> log;
};

TEST_F(ModalTest, ClosingOnlySetsTheResultAndOnCloseRunsWhenTheLoopUnwinds) {
  TForm* a = NewForm();
  // The log shows the order: Close returns with the form still visible, and a.close and a.hide
  // follow when the action is over and the loop has seen the result.
  Step step(&log, a, "a", 50, [&] {
    a->Close();
    log.push_back(a->Visible() ? "still-visible" : "hidden");
    a->SetModalResult(mrOk);  // the last result set before the loop sees it counts
  });
  EXPECT_EQ(a->ShowModal(), mrOk);
  EXPECT_EQ(Join(log), "a.show a.tick still-visible a.close a.hide");
  EXPECT_FALSE(a->Visible());
  EXPECT_FALSE(a->Modal());
}

TEST_F(ModalTest, AModalLoopRunsInsideAnotherAndOtherWindowsWaitDisabled) {
  TForm* owner = NewForm();
  owner->Show();
  TForm* a = NewForm();
  TForm* b = NewForm();
  int background = 0;
  TTimer other(&app);  // a timer of somebody else keeps ticking throughout
  struct Count {
    int* n;
    void Tick(TObject*) { ++*n; }
  } count{&background};
  // At 20 ms a tick, the 50 ms before a's action and the 200 ms before b's give room for about
  // twelve ticks. The test asks for more than five, which leaves slack for a slow machine.
  other.SetInterval(20);
  other.SetOnTimer(TNotifyEvent(&count, &Count::Tick));

  // A timer inside a's loop closes a and then shows b modally, as a scheduled backup
  // does inside another dialog; b ends by its own timer.
  Step stepB(&log, b, "b", 200, [&] {
    log.push_back(std::string("a-enabled=") + (IsWindowEnabled(a->Handle()) ? "1" : "0"));
    log.push_back(std::string("owner-enabled=") + (IsWindowEnabled(owner->Handle()) ? "1" : "0"));
    b->SetModalResult(mrYes);
  });
  TModalResult resultB = mrNone;
  Step stepA(&log, a, "a", 50, [&] {
    // The loop of a cannot see this result until the handler returns. The whole life of b
    // therefore lies between a.tick and a.close in the log.
    a->Close();
    resultB = b->ShowModal();
    log.push_back("b-returned");
  });
  const int before = background;
  EXPECT_EQ(a->ShowModal(), mrCancel);
  EXPECT_EQ(resultB, mrYes);
  EXPECT_EQ(Join(log),
            "a.show a.tick b.show b.tick a-enabled=0 owner-enabled=0 b.close b.hide b-returned a.close a.hide");
  EXPECT_GT(background - before, 5);
  EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
  EXPECT_TRUE(IsWindowEnabled(a->Handle()));
}

TEST_F(ModalTest, TerminateEndsEveryModalLoopAndTheMainLoop) {
  TForm* a = NewForm();
  TForm* b = NewForm();
  Step stepB(&log, b, "b", 50, [&] { app.Terminate(); });
  // The entry is written after b's ShowModal has returned, so b=2 follows b.hide. The result is
  // logged as a number.
  Step stepA(&log, a, "a", 50, [&] { log.push_back("b=" + std::to_string(b->ShowModal())); });
  EXPECT_EQ(a->ShowModal(), mrCancel);
  EXPECT_EQ(Join(log), "a.show a.tick b.show b.tick b.close b.hide b=2 a.close a.hide");
  EXPECT_TRUE(app.Terminated());
  // A form shown modally after the end does not wait.
  TForm* c = NewForm();
  EXPECT_EQ(c->ShowModal(), mrCancel);
  app.Run();  // returns at once
}

TEST_F(ModalTest, OnCloseCanKeepAModalFormOpenUntilTheProgramEnds) {
  TForm* a = NewForm();
  int closes = 0;
  struct Keeper {
    int* n;
    void Close(TObject*, TCloseAction& action) {
      ++*n;
      action = caNone;
    }
  } keeper{&closes};
  a->OnClose = TCloseEvent(&keeper, &Keeper::Close);
  TTimer t(a);
  struct Ticks {
    TForm* form;
    int n = 0;
    void Tick(TObject*) {
      // Ticks one and two call Close, and caNone refuses both. Tick three ends the application,
      // which calls OnClose once more but leaves the loop whatever it answers, so closes is 3.
      if (++n < 3) form->Close();
      else Application->Terminate();
    }
  } ticks{a};
  t.SetInterval(30);
  t.SetOnTimer(TNotifyEvent(&ticks, &Ticks::Tick));
  EXPECT_EQ(a->ShowModal(), mrCancel);
  EXPECT_EQ(closes, 3);  // twice refused, once at the end of the program
}

TEST_F(ModalTest, FreedFormIsDestroyedOutsideItsOwnHandlers) {
  TForm* a = NewForm();
  bool destroyed = false;
  struct Events {
    bool* destroyed;
    void Close(TObject*, TCloseAction& action) { action = caFree; }
    void Destroy(TObject*) { *destroyed = true; }
  } events{&destroyed};
  a->OnClose = TCloseEvent(&events, &Events::Close);
  a->OnDestroy = TNotifyEvent(&events, &Events::Destroy);
  a->Show();
  // With caFree, Close comes back while the form still exists and is still counted by its owner.
  // It is destroyed when messages are pumped, so code further up the call stack can finish using
  // it.
  a->Close();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(app.ComponentCount(), 1);
  guitest::Pump(50);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(app.ComponentCount(), 0);
}

TEST_F(ModalTest, TimerTicksOnlyWhileEnabledWithAHandlerAndMayDestroyItself) {
  int ticks = 0;
  struct Counter {
    int* n;
    TTimer* self = nullptr;
    void Tick(TObject*) { ++*n; }
    // The timer is deleted in the middle of its own tick, so nothing may touch it once this
    // handler returns.
    void Suicide(TObject*) {
      ++*n;
      delete self;
    }
  } counter{&ticks};
  TTimer timer(nullptr);
  timer.SetInterval(20);
  guitest::Pump(100);
  EXPECT_EQ(ticks, 0);  // no handler
  timer.SetOnTimer(TNotifyEvent(&counter, &Counter::Tick));
  EXPECT_TRUE(guitest::PumpUntil([&] { return ticks >= 3; }, 2000));
  timer.SetEnabled(false);
  // The 100 ms pumped next would hold about five ticks of 20 ms if the timer were still running.
  const int stopped = ticks;
  guitest::Pump(100);
  EXPECT_EQ(ticks, stopped);

  ticks = 0;
  counter.self = new TTimer(nullptr);
  counter.self->SetInterval(10);
  counter.self->SetOnTimer(TNotifyEvent(&counter, &Counter::Suicide));
  guitest::Pump(200);
  EXPECT_EQ(ticks, 1);  // heap checking reports any use after the delete
}

TEST(MessageWindow, MethodAnswersItsMessagesAndDefaultAnswersTheRest) {
  struct Handler {
    TMessageWindow* window = nullptr;
    std::vector<UINT> seen;
    // The message WM_APP + 1 is answered here with twice its WParam, 21 giving 42. The others go
    // to Default, which fills in the result, and are not recorded in seen.
    void Method(TMessage& m) {
      if (m.Msg == WM_APP + 1) {
        seen.push_back(m.Msg);
        m.Result = static_cast<LRESULT>(m.WParam * 2);
        return;
      }
      window->Default(m);
    }
  } handler;
  TMessageWindow window(TWndMethod(&handler, &Handler::Method));
  handler.window = &window;
  ASSERT_NE(window.Handle(), nullptr);
  EXPECT_FALSE(IsWindowVisible(window.Handle()));
  EXPECT_EQ(SendMessageW(window.Handle(), WM_APP + 1, 21, 0), 42);
  wchar_t cls[32] = {};
  GetClassNameW(window.Handle(), cls, 32);
  EXPECT_STREQ(cls, L"TMessageWindow");
  // Unhandled messages get the default answer (a query to end the session says yes).
  EXPECT_EQ(SendMessageW(window.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(handler.seen.size(), 1u);
}

}  // namespace
