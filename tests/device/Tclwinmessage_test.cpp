/*
 * Sends Windows messages to a TclWinMessage window and checks how it merges device changes and
 * resumes into one delayed OnChanged call, reports single devices through OnDeviceEvent and polls
 * through OnTick when idle. A Recorder attached to the four callbacks keeps what they receive. In
 * the fixture tests FakeTick replaces the system clock, so a test moves time by changing fakeNow
 * and then sends WM_TIMER itself. SendMessageA returns after the window has handled the message,
 * so results can be checked at once. The last two tests use the real timer and the broadcasts of a
 * simulated machine instead.
 */
#include "device/Tclwinmessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "tests/device/Testcasename.h"
#include "tests/simmachine/Clsimmachine.h"

namespace {

// What the window's callbacks saw, in order.
struct Recorder {
  std::vector<std::string> log;
  std::vector<UINT> messages;
  int changed = 0, ticks = 0;
  TclWinMessage* window = nullptr;
  LRESULT answer = -1;  // a result the raw-message callback sets, when not -1
  bool stopTimerInCallback = false;

  void Attach(TclWinMessage& w) {
    window = &w;
    w.OnChanged = TNotifyEvent(this, &Recorder::Changed);
    w.OnTick = TNotifyEvent(this, &Recorder::Tick);
    w.OnMessage = TMessageEvent(this, &Recorder::Message);
    w.OnDeviceEvent = TDeviceEvent(this, &Recorder::Device);
  }
  void Changed(TObject* sender) {
    EXPECT_EQ(sender, window);
    ++changed;
    log.push_back("changed");
    // A long refresh processes messages; a tick that arrives meanwhile must not re-enter.
    SendMessageA(window->GetHandle(), WM_TIMER, 1, 0);
    // Done at the end of the callback, so the test can show that the window does not switch the
    // timer on again once the callback has returned.
    if (stopTimerInCallback) window->StopTimer();
  }
  void Tick(TObject* sender) {
    EXPECT_EQ(sender, window);
    ++ticks;
  }
  void Message(TObject*, TMessageRecord& m) {
    messages.push_back(m.Msg);
    // Device changes alone go into the text log, with the event in decimal: DBT_DEVICEARRIVAL
    // (0x8000) reads as 32768. The messages list takes the number of every message.
    if (m.Msg == WM_DEVICECHANGE) log.push_back("message " + std::to_string(m.WParam));
    if (answer != -1) m.Result = answer;
  }
  void Device(TObject*, DWORD_PTR value, int kind, int event) {
    // For an interface the value is a pointer to its name, which is copied here while the message
    // is still being handled. For the other kinds it is a number, such as a drive mask.
    std::string v = kind == kEventInterface ? reinterpret_cast<const char*>(value) : std::to_string(value);
    log.push_back("event " + std::to_string(event) + " kind " + std::to_string(kind) + " " + v);
  }
};

// Global because FakeTick must match the plain GetTickCount signature and has no object to read
// the time from.
DWORD fakeNow = 0;
DWORD WINAPI FakeTick() { return fakeNow; }

class WinMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 256 ms before the wrap: the third tick of 100 ms takes the clock to 44. Elapsed time
    // therefore has to be an unsigned difference, not a comparison of two times.
    fakeNow = 0xFFFFFF00u;  // the clock wraps during the tests
    ASSERT_TRUE(window.Open());
    // Attached after Open, so the messages Windows sends while it creates the window are not
    // recorded.
    recorder.Attach(window);
  }
  // One timer tick, 100 ms after the last.
  void Tick() {
    // The clock moves first, so the window sees the new time when it handles the tick. Its real
    // timer adds no ticks here, because WM_TIMER is delivered through a message loop and the
    // fixture runs none.
    fakeNow += 100;
    SendMessageA(window.GetHandle(), WM_TIMER, 1, 0);
  }
  LRESULT Send(WPARAM event, const void* record) {
    return SendMessageA(window.GetHandle(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(record));
  }

  // Declared before the window, so the fake clock is in place when the window is constructed, and
  // the window is destroyed before this override.
  clScopedOverride<DWORD(WINAPI*)()> clock{SystemApi.GetTickCount, &FakeTick};
  TclWinMessage window;
  Recorder recorder;
};

TEST_F(WinMessageTest, BurstGivesOneChangeOneSecondAfterTheLast) {
  for (int i = 0; i < 5; ++i) {
    Send(DBT_DEVNODES_CHANGED, nullptr);
    Tick();
    Tick();
    Tick();  // 300 ms apart
  }
  // 1500 ms have passed since the first message, yet nothing was reported: each message of the
  // burst starts the one-second wait again.
  EXPECT_EQ(recorder.changed, 0);
  EXPECT_EQ(recorder.ticks, 0) << "no idle poll while a change waits";
  // 300 ms have passed since the last message; six more ticks reach 900 ms.
  for (int i = 0; i < 6; ++i) Tick();
  EXPECT_EQ(recorder.changed, 0);
  Tick();  // 1000 ms
  EXPECT_EQ(recorder.changed, 1);
  EXPECT_EQ(recorder.ticks, 0);
  // The change has been reported and is no longer pending, so the next ticks go to the idle
  // callback.
  Tick();
  Tick();
  EXPECT_EQ(recorder.changed, 1);
  EXPECT_EQ(recorder.ticks, 2);
}

TEST_F(WinMessageTest, ArrivalsAndResumeMarkAChangeButSuspendDoesNot) {
  SendMessageA(window.GetHandle(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  EXPECT_FALSE(window.IsChanged());
  SendMessageA(window.GetHandle(), WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
  EXPECT_TRUE(window.IsChanged());
  // Ten ticks make exactly the 1000 ms that a change waits; after nine it would still be pending.
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(recorder.changed, 1);

  // Bit 0 of the unit mask is drive A:, so bit 5 is F:.
  DEV_BROADCAST_VOLUME v = {sizeof(v), DBT_DEVTYP_VOLUME, 0, 1u << 5, 0};
  Send(DBT_DEVICEARRIVAL, &v);
  EXPECT_TRUE(window.IsChanged());
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(recorder.changed, 2);

  EXPECT_TRUE(IsPowerSuspendMsg(WM_POWERBROADCAST, PBT_APMSUSPEND));
  EXPECT_FALSE(IsPowerSuspendMsg(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND));
  EXPECT_TRUE(IsPowerResumeMsg(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND));
  EXPECT_TRUE(IsPowerResumeMsg(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC));
  EXPECT_FALSE(IsPowerResumeMsg(WM_POWERBROADCAST, PBT_APMSUSPEND));
  // PBT_APMRESUMESUSPEND and DBT_DEVNODES_CHANGED are both 7, so the parameter alone cannot tell a
  // resume from a device change.
  EXPECT_FALSE(IsPowerResumeMsg(WM_DEVICECHANGE, PBT_APMRESUMESUSPEND));
}

TEST_F(WinMessageTest, AWakeWithoutUserInputIsAResumeToo) {
  // Windows adds PBT_APMRESUMESUSPEND only when a user is present, so a window that waited for it
  // would miss this wake.
  SendMessageA(window.GetHandle(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
  EXPECT_TRUE(window.IsChanged());
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(recorder.changed, 1);
}

TEST_F(WinMessageTest, TimerIsOffWhileACallbackRuns) {
  Send(DBT_DEVNODES_CHANGED, nullptr);
  fakeNow += 5000;
  Tick();  // the callback sends itself another tick, which must be dropped
  EXPECT_EQ(recorder.changed, 1);
  // The nested tick was dropped altogether; it did not count as an idle poll either.
  EXPECT_EQ(recorder.ticks, 0);
  Tick();
  EXPECT_EQ(recorder.ticks, 1) << "the timer is on again after the callback";

  recorder.stopTimerInCallback = true;
  Send(DBT_DEVNODES_CHANGED, nullptr);
  fakeNow += 5000;
  Tick();
  EXPECT_EQ(recorder.changed, 2);
  // Sent by hand, this message arrives although the timer is stopped, so the window itself has to
  // ignore it.
  Tick();
  EXPECT_EQ(recorder.ticks, 1) << "a timer stopped inside the callback stays stopped";
}

// Every kind of device-change message, and what it turns into.
struct Case {
  // Also becomes the test name through CaseName, which turns everything but letters and digits
  // into underscores. The texts must still differ after that, since GoogleTest wants unique names.
  const char* what;
  WPARAM event;
  int record;  // 0 none, 1 volume E: with media, 2 volume F:, 3 interface, 4 devnode, 5 port, 6 empty mask
  bool marks;
  const char* expected;  // the event callback's line, or "" for none
};

// Masks and nodes are expected in decimal: E: is bit 4, so 16, F: is 32, and node 0x1234 is 4660.
// A query and a pending removal both come out as event 3. An arrival whose record is missing,
// empty or of another type still marks a change, but names no device.
const Case kCases[] = {
    {"nodes changed", DBT_DEVNODES_CHANGED, 0, true, ""},
    {"media arrived in E:", DBT_DEVICEARRIVAL, 1, true, "event 1 kind 2 16"},
    {"new letter F:", DBT_DEVICEARRIVAL, 2, true, "event 1 kind 1 32"},
    {"interface arrival", DBT_DEVICEARRIVAL, 3, true, "event 1 kind 3 \\\\?\\usb#vid_152d&pid_2339#1#{x}"},
    {"devnode removed", DBT_DEVICEREMOVECOMPLETE, 4, true, "event 2 kind 4 4660"},
    {"query remove", DBT_DEVICEQUERYREMOVE, 2, true, "event 3 kind 1 32"},
    {"remove pending", DBT_DEVICEREMOVEPENDING, 4, true, "event 3 kind 4 4660"},
    {"query remove failed", DBT_DEVICEQUERYREMOVEFAILED, 2, false, ""},
    {"type-specific event", DBT_DEVICETYPESPECIFIC, 2, false, ""},
    {"config changed", DBT_CONFIGCHANGED, 0, false, ""},
    {"arrival of a port", DBT_DEVICEARRIVAL, 5, true, ""},
    {"arrival without a record", DBT_DEVICEARRIVAL, 0, true, ""},
    {"arrival with an empty mask", DBT_DEVICEARRIVAL, 6, true, ""},
};

// GoogleTest finds this by argument type and shows the text in its output instead of the raw bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class DeviceChangeCase : public WinMessageTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DeviceChangeCase, IsCollectedAndDispatched) {
  const Case& c = GetParam();
  DEV_BROADCAST_VOLUME media = {sizeof(media), DBT_DEVTYP_VOLUME, 0, 1u << 4, DBTF_MEDIA};
  DEV_BROADCAST_VOLUME letter = {sizeof(letter), DBT_DEVTYP_VOLUME, 0, 1u << 5, 0};
  DEV_BROADCAST_VOLUME empty = {sizeof(empty), DBT_DEVTYP_VOLUME, 0, 0, 0};
  DEV_BROADCAST_DEVNODE node = {sizeof(node), DBT_DEVTYP_DEVNODE, 0, 0x1234};
  DEV_BROADCAST_PORT_A port = {sizeof(port), DBT_DEVTYP_PORT, 0, {'C'}};
  const char name[] = "\\\\?\\usb#vid_152d&pid_2339#1#{x}";
  // The name follows a header of 28 bytes: size, type and a reserved field of 4 bytes each, then a
  // GUID of 16. The record is built in a byte buffer because the name's length varies;
  // sizeof(name) includes the terminator.
  std::vector<char> itf(28 + sizeof(name));
  DWORD size = static_cast<DWORD>(itf.size()), type = DBT_DEVTYP_DEVICEINTERFACE;
  memcpy(itf.data(), &size, 4);
  memcpy(itf.data() + 4, &type, 4);
  memcpy(itf.data() + 28, name, sizeof(name));
  // Indexed by Case::record, so the order must match the numbers listed there.
  const void* records[] = {nullptr, &media, &letter, itf.data(), &node, &port, &empty};

  const LRESULT result = Send(c.event, records[c.record]);
  EXPECT_EQ(result, TRUE) << "device queries are granted";
  EXPECT_EQ(window.IsChanged(), c.marks);
  // The raw-message callback runs before the device event, and also for events that are not passed
  // on. Comparing the whole log shows too that no change is reported yet, as that needs a later
  // tick.
  std::vector<std::string> expected = {"message " + std::to_string(c.event)};
  if (*c.expected) expected.push_back(c.expected);
  EXPECT_EQ(recorder.log, expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeviceChangeCase, ::testing::ValuesIn(kCases),
                         CaseName<Case>);

TEST_F(WinMessageTest, UnhandledMessagesGetTheDefaultAnswer) {
  // A window that answered 0 here would refuse the end of the Windows session.
  EXPECT_NE(SendMessageA(window.GetHandle(), WM_QUERYENDSESSION, 0, 0), 0);
  EXPECT_EQ(SendMessageA(window.GetHandle(), WM_ENDSESSION, TRUE, 0), 0);
  EXPECT_EQ(recorder.messages, (std::vector<UINT>{WM_QUERYENDSESSION, WM_ENDSESSION}))
      << "the raw-message callback sees every message";
  EXPECT_NE(SendMessageA(window.GetHandle(), WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), 0);

  // The recorder now gives this answer to every message it sees, so it is set after the checks of
  // the default answers.
  recorder.answer = BROADCAST_QUERY_DENY;  // the owner can still refuse a query
  DEV_BROADCAST_VOLUME v = {sizeof(v), DBT_DEVTYP_VOLUME, 0, 1u << 5, 0};
  EXPECT_EQ(Send(DBT_DEVICEQUERYREMOVE, &v), BROADCAST_QUERY_DENY);
}

TEST(WinMessage, IdsStartAfterWmUser) {
  TclWinMessage window;
  EXPECT_EQ(window.GetHandle(), nullptr);
  // WM_USER is 1024, so the first id is 1025 and the second 1026. Ids are handed out without an
  // open window.
  EXPECT_EQ(window.NextId(), WM_USER + 1);
  EXPECT_EQ(window.NextId(), 1026);
}

TEST(WinMessage, ClosedWindowIsGoneAndCallbacksStop) {
  // Declared outside the block, so the counters can be read after the window has been destroyed.
  Recorder recorder;
  HWND handle;
  {
    TclWinMessage window;
    ASSERT_TRUE(window.Open());
    recorder.Attach(window);
    handle = window.GetHandle();
    ASSERT_TRUE(IsWindow(handle));
    window.Close();
    // Checked with the copy of the handle, because the window's own handle is null after Close.
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(window.GetHandle(), nullptr);
    ASSERT_TRUE(window.Open()) << "a closed window opens again";
  }
  EXPECT_EQ(recorder.changed + recorder.ticks, 0);
}

// The real 100 ms timer drives the idle callback while messages are processed.
TEST(WinMessage, RealTimerTicks) {
  TclWinMessage window;
  ASSERT_TRUE(window.Open());
  Recorder recorder;
  recorder.Attach(window);
  const DWORD start = GetTickCount();
  MSG msg;
  // PeekMessageA does not block, so the loop can give up after 10 seconds if no ticks come. The
  // unsigned difference stays right when the clock wraps.
  while (recorder.ticks < 2 && GetTickCount() - start < 10000) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageA(&msg);
    } else {
      Sleep(5);
    }
  }
  EXPECT_GE(recorder.ticks, 2);
}

// Registered on the simulated machine, the window receives the broadcasts of a USB disk
// that comes and goes, with the interface names as Windows sends them.
TEST(WinMessage, ReceivesTheMachinesBroadcasts) {
  clSimMachine machine;
  clSimNode* hub = machine.AddHostController("Intel USB 2.0 Enhanced Host Controller");
  clSimNode* usb = machine.AddUsbDevice(hub, 0x152D, 0x2339, "SERIAL1");
  clSimDisk* disk = machine.AddDisk(usb);
  machine.AddVolume(disk, 63, 1000000, 0x0C, 'G');
  // Unplugged before the window exists, so the later Plug brings back the disk with its volume in
  // one go and the log starts with that arrival.
  machine.Unplug(usb);

  TclWinMessage window;
  ASSERT_TRUE(window.Open());
  Recorder recorder;
  recorder.Attach(window);
  HDEVNOTIFY notification = RegisterDeviceInterfaceNotify(window.GetHandle(), kSimGuidDisk);
  ASSERT_NE(notification, nullptr);
  // Without a window nothing is registered, so the count below stays at 1.
  EXPECT_EQ(RegisterDeviceInterfaceNotify(nullptr, kSimGuidDisk), nullptr);
  EXPECT_EQ(machine.OpenNotifications(), 1);

  machine.Plug(usb);
  const std::string diskPath = disk->node->interfaces[0].path;
  // 7 is DBT_DEVNODES_CHANGED and 64 is bit 6, drive G:. The disk interface arrives before the
  // volume on it. The USB device adds no interface event, since only the disk class was
  // registered.
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"message 7", "message 32768",
                                                    "event 1 kind 3 " + diskPath, "message 32768",
                                                    "event 1 kind 1 64"}));
  recorder.log.clear();
  machine.Unplug(usb);
  // Removal runs in the opposite order: the volume goes first, then the disk interface, and the
  // node change comes last. 32772 is 0x8004, DBT_DEVICEREMOVECOMPLETE.
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"message 32772", "event 2 kind 1 64", "message 32772",
                                                    "event 2 kind 3 " + diskPath, "message 7"}));
  UnregisterDeviceNotify(notification);
  // A null notification is accepted and does not count as a call with a bad handle.
  UnregisterDeviceNotify(nullptr);
  EXPECT_EQ(machine.OpenNotifications(), 0);
  EXPECT_EQ(machine.badHandleCalls, 0);
}

}  // namespace
