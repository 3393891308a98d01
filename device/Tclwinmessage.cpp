/*
 * Runs a hidden window that receives device and power broadcasts and passes them on as callbacks.
 * WindowProc finds the object behind the window, and WndProc offers each message other than the
 * timer's to OnMessage before handling it. Device events go out at once through OnDeviceEvent,
 * while MarkChanged also starts a quiet period, after which the timer calls OnChanged. With no
 * change waiting, the ticks call OnTick. The timer is off during both timer callbacks, so they
 * cannot overlap themselves.
 */
#include "device/Tclwinmessage.h"

#include <cstring>

#include "common/Clsystemapi.h"
#include "device/Cldeviceapi.h"

namespace {

const char kWindowClass[] = "TclWinMessage";
const UINT_PTR kTimerId = 1;
const UINT kTimerInterval = 100;
const DWORD kQuietTime = 1000;  // a change is reported after this long without another

bool RegisterWindowClass(HINSTANCE instance, WNDPROC proc) {
  WNDCLASSA existing;
  // Registering the same class name twice fails, so a second window of the process uses the class
  // that is already there.
  if (GetClassInfoA(instance, kWindowClass, &existing)) return true;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  return RegisterClassA(&wc) != 0;
}

}  // namespace

TclWinMessage::~TclWinMessage() {
  OnChanged = nullptr;
  OnMessage = nullptr;
  OnTick = nullptr;
  OnDeviceEvent = nullptr;
  Close();
}

bool TclWinMessage::Open() {
  if (window_) return true;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!RegisterWindowClass(instance, &TclWinMessage::WindowProc)) return false;
  window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                            this);
  if (!window_) return false;
  StartTimer();
  return true;
}

void TclWinMessage::Close() {
  // The timer is stopped while the window still exists, because KillTimer needs its handle.
  StopTimer();
  if (window_) {
    // Cut the link to the object first: the messages sent by DestroyWindow then go to the default
    // procedure and no callback runs.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

void TclWinMessage::StartTimer() {
  if (timerWanted_) return;
  timerWanted_ = true;
  // A change that is waiting gets its full quiet second from the timer's start.
  if (changed_) changedAt_ = SystemApi.GetTickCount();
  EnableTimer(true);
}

void TclWinMessage::StopTimer() {
  if (!timerWanted_) return;
  timerWanted_ = false;
  EnableTimer(false);
}

// Switches the real timer only. timerWanted_ holds what the owner asked for, timerRunning_ what
// Windows has, and the two differ while a callback runs.
void TclWinMessage::EnableTimer(bool on) {
  if (on && !timerRunning_ && window_) {
    timerRunning_ = SetTimer(window_, kTimerId, kTimerInterval, nullptr) != 0;
  } else if (!on && timerRunning_) {
    KillTimer(window_, kTimerId);
    timerRunning_ = false;
  }
}

void TclWinMessage::MarkChanged() {
  changed_ = 1;
  changedAt_ = SystemApi.GetTickCount();
}

// Reads the record by byte offsets: the type at 4, the device node or unit mask at 12, the volume
// flags at 16 and the interface name at 28, behind the 12-byte header and the 16-byte class GUID.
int TclWinMessage::DecodeBroadcast(LPARAM record, DWORD_PTR* value) {
  *value = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(record);
  if (!bytes) return kEventNone;
  DWORD type, word;
  memcpy(&type, bytes + 4, 4);
  switch (type) {
    case DBT_DEVTYP_DEVNODE:
      memcpy(&word, bytes + 12, 4);
      *value = word;
      return kEventDevNode;
    case DBT_DEVTYP_VOLUME: {
      WORD flags;
      memcpy(&word, bytes + 12, 4);
      memcpy(&flags, bytes + 16, 2);
      *value = word;
      return (flags & DBTF_MEDIA) ? kEventMedia : kEventVolume;
    }
    case DBT_DEVTYP_DEVICEINTERFACE:
      *value = reinterpret_cast<DWORD_PTR>(bytes + 28);
      return kEventInterface;
    default:
      return kEventNone;
  }
}

LRESULT CALLBACK TclWinMessage::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The first message that carries the object's address; it is stored with the window for all
  // later messages.
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<TclWinMessage*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TclWinMessage*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // While CreateWindowExA is still running window_ is null, so the creation messages get the
  // default handling.
  if (!self || !self->window_) return DefWindowProcA(hwnd, msg, wp, lp);
  return self->WndProc(msg, wp, lp);
}

LRESULT TclWinMessage::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  HWND hwnd = window_;  // a callback may close the window
  if (msg == WM_TIMER && wp == kTimerId) {
    // A tick already queued when the timer was switched off is dropped.
    if (timerRunning_) TimerTick();
    return 0;
  }
  TMessageRecord message = {msg, wp, lp, 0};
  // Device and power queries are granted unless the raw-message callback answers otherwise.
  const bool own = msg == WM_DEVICECHANGE || msg == WM_POWERBROADCAST;
  if (own) message.Result = TRUE;
  OnMessage(this, message);
  if (msg == WM_POWERBROADCAST) {
    if (IsPowerResumeMsg(msg, wp)) MarkChanged();
  } else if (msg == WM_DEVICECHANGE) {
    HandleDeviceChange(message);
  }
  // Device and power messages return Result in any case; other messages do so only when the
  // callback marked them as answered.
  if (own || message.Answered) return message.Result;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void TclWinMessage::HandleDeviceChange(TMessageRecord& message) {
  int event;
  switch (message.WParam) {
    case DBT_DEVNODES_CHANGED:
      // This broadcast names no device, so there is nothing to decode and only the delayed refresh
      // follows.
      MarkChanged();
      return;
    case DBT_DEVICEARRIVAL:
      event = kDeviceArrival;
      break;
    case DBT_DEVICEQUERYREMOVE:
    case DBT_DEVICEREMOVEPENDING:
      event = kDeviceQueryRemove;
      break;
    case DBT_DEVICEREMOVECOMPLETE:
      event = kDeviceRemoveComplete;
      break;
    default:
      return;
  }
  // Marked even when the record cannot be decoded, so that the later refresh covers an event that
  // was not passed on.
  MarkChanged();
  DWORD_PTR value;
  const int kind = DecodeBroadcast(message.LParam, &value);
  if (kind != kEventNone && value != 0) OnDeviceEvent(this, value, kind, event);
}

void TclWinMessage::TimerTick() {
  if (changed_) {
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x000002E8 it is 1000. Each new change moves changedAt_, so a burst of messages ends in one
    // refresh.
    if (SystemApi.GetTickCount() - changedAt_ < kQuietTime) return;
    // Cleared before the callback, so that a change arriving during the refresh is kept for
    // another one.
    changed_ = 0;
    CallWithTimerOff(OnChanged);
  } else {
    CallWithTimerOff(OnTick);
  }
}

void TclWinMessage::CallWithTimerOff(const TNotifyEvent& callback) {
  if (!callback.Assigned()) return;
  EnableTimer(false);
  callback(this);
  // The callback may have closed the window or stopped the timer; then it stays off.
  if (timerWanted_) EnableTimer(true);
}

HDEVNOTIFY RegisterDeviceInterfaceNotify(HWND window, const GUID& interfaceClass) {
  if (!window) return nullptr;
  DEV_BROADCAST_DEVICEINTERFACE_A filter;
  static_assert(sizeof(filter) == 32, "the interface filter is 32 bytes");
  memset(&filter, 0, sizeof(filter));
  filter.dbcc_size = sizeof(filter);
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = interfaceClass;
  return DeviceApi.RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void UnregisterDeviceNotify(HDEVNOTIFY handle) {
  if (handle) DeviceApi.UnregisterDeviceNotification(handle);
}

// The message number is tested as well, because wParam values have other meanings in other
// messages.
bool IsPowerSuspendMsg(UINT msg, WPARAM wp) { return msg == WM_POWERBROADCAST && wp == PBT_APMSUSPEND; }

bool IsPowerResumeMsg(UINT msg, WPARAM wp) {
  // A wake without user input sends only PBT_APMRESUMEAUTOMATIC; it is a resume all the
  // same, and the devices flagged at the suspend must come back.
  return msg == WM_POWERBROADCAST && (wp == PBT_APMRESUMESUSPEND || wp == PBT_APMRESUMEAUTOMATIC);
}
