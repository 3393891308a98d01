// The device-change window: a hidden top-level window with a 100 ms timer that turns
// the Windows device-change and power messages into callbacks for the device map:
//   OnMessage      every message of the window, first, with the message record;
//   OnDeviceEvent  an arrival (1), completed removal (2) or asked/pending removal (3)
//                  that Windows describes, with its value and kind;
//   OnChanged      one second after the last device-change, arrival, removal or resume
//                  message, however many came in between;
//   OnTick         every other timer tick (the idle poll).
// The timer is off while a callback runs, so a callback that processes messages is not
// entered again by the next tick. The window also receives the device-interface
// notifications that the device lists register and the notification-area icons'
// messages, whose ids NextId hands out.
//
// The window is top-level (not message-only) because Windows sends volume and
// device-node broadcasts to top-level windows only, and ANSI so that interface
// broadcasts carry 8-bit names. Messages it does not handle itself go to the default
// window procedure unless the raw-message callback answered them, so it refuses the end
// of the session only when its owner says so.
#pragma once

#include <windows.h>
#include <dbt.h>

#include <cstdint>

#include "ui/Closure.h"
#include "ui/Component.h"

// A window message as the callbacks see it; Result is what the window answers. A
// callback that gives the answer of a message the window does not handle itself sets
// Answered too: the window then answers Result instead of the default answer (a run
// in progress refuses the end of the session that way).
struct TMessageRecord {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
  bool Answered = false;
};

// Device event codes and kinds of the event value.
enum : int { kDeviceArrival = 1, kDeviceRemoveComplete = 2, kDeviceQueryRemove = 3 };
enum : int {
  kEventNone = 0,
  kEventVolume = 1,     // unit mask of drive letters that came or went
  kEventMedia = 2,      // unit mask of drives whose medium came or went
  kEventInterface = 3,  // address of the 8-bit interface name
  kEventDevNode = 4,    // device node
};

using TMessageEvent = Closure<void(TObject* sender, TMessageRecord& message)>;
using TDeviceEvent = Closure<void(TObject* sender, DWORD_PTR value, int kind, int event)>;

class TclWinMessage : public TObject {
 public:
  TclWinMessage() = default;
  ~TclWinMessage() override;
  TclWinMessage(const TclWinMessage&) = delete;
  TclWinMessage& operator=(const TclWinMessage&) = delete;

  // Creates the window and starts the timer; false when the window cannot be made.
  bool Open();
  void Close();
  void StartTimer();
  void StopTimer();
  HWND GetHandle() const { return window_; }
  // A change waits for its quiet second from now on.
  void MarkChanged();
  bool IsChanged() const { return changed_ != 0; }
  // The next id for a notification-area icon on this window: 1025 (WM_USER + 1), 1026, ...
  int NextId() { return ++idCounter_; }

  // The kind and value of a device broadcast record (kind 0 for none or an unknown type).
  static int DecodeBroadcast(LPARAM record, DWORD_PTR* value);

  TNotifyEvent OnChanged;
  TMessageEvent OnMessage;
  TNotifyEvent OnTick;
  TDeviceEvent OnDeviceEvent;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  void HandleDeviceChange(TMessageRecord& message);
  void TimerTick();
  // Runs a callback with the timer off, and on again afterwards unless it was stopped.
  void CallWithTimerOff(const TNotifyEvent& callback);
  void EnableTimer(bool on);

  HWND window_ = nullptr;
  bool timerWanted_ = false;   // between StartTimer and StopTimer
  bool timerRunning_ = false;  // the system timer exists
  uint8_t changed_ = 0;
  DWORD changedAt_ = 0;        // tick count of the last change mark
  int idCounter_ = 1024;
};

// Registers the window for the arrival and removal broadcasts of an interface class;
// the notification handle, or null.
HDEVNOTIFY RegisterDeviceInterfaceNotify(HWND window, const GUID& interfaceClass);
void UnregisterDeviceNotify(HDEVNOTIFY handle);

// WM_POWERBROADCAST with PBT_APMSUSPEND; and with PBT_APMRESUMESUSPEND or
// PBT_APMRESUMEAUTOMATIC (a wake without user input).
bool IsPowerSuspendMsg(UINT msg, WPARAM wp);
bool IsPowerResumeMsg(UINT msg, WPARAM wp);
