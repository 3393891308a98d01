#include "common/Cltrayiconlist.h"

#include <new>

#include "ui/Application.h"

namespace {

clTrayIconList* trayIcons = nullptr;

// Sent by the shell to every top-level window when it has made its notification area.
UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageA("TaskbarCreated");
  return message;
}

}  // namespace

clOrvuObject* clTrayIconList::NewItem() { return new (std::nothrow) clTrayIcon; }

clTrayIcon* clTrayIconList::NewTrayIcon(int id) {
  auto* icon = static_cast<clTrayIcon*>(AddNew());
  if (!icon) return nullptr;
  icon->SetId(id);
  icon->SetWindow(window_);
  return icon;
}

void clTrayIconList::SetWindow(HWND window) {
  window_ = window;
  for (clOrvuObject* item = First(); item; item = item->Next()) static_cast<clTrayIcon*>(item)->SetWindow(window);
}

void clTrayIconList::Dispatch(UINT message, WPARAM wp, LPARAM lp) {
  if (message != 0 && message == TaskbarCreatedMessage()) {
    for (clOrvuObject* item = First(); item; item = item->Next()) static_cast<clTrayIcon*>(item)->AddAgain();
    return;
  }
  // A handler may add icons to the list or delete the list (FreeTrayIconList): the next
  // icon is taken before the current one is handled, and the walk ends when the list
  // has gone (also for the walks this one runs inside).
  bool alive = true;
  bool* outer = alive_;
  alive_ = &alive;
  for (clOrvuObject* item = First(); item;) {
    clOrvuObject* next = item->Next();
    static_cast<clTrayIcon*>(item)->Dispatch(message, wp, lp);
    if (!alive) {
      if (outer) *outer = false;
      return;
    }
    item = next;
  }
  alive_ = outer;
}

clTrayIconList::~clTrayIconList() {
  if (alive_) *alive_ = false;
}

bool CreateTrayIconList() {
  if (!trayIcons) trayIcons = new (std::nothrow) clTrayIconList;
  return trayIcons != nullptr;
}

clTrayIconList* TrayIconList() { return trayIcons; }

clTrayIcon* NewTrayIcon(int id) { return CreateTrayIconList() ? trayIcons->NewTrayIcon(id) : nullptr; }

void SetTrayIconWindow(HWND window) {
  if (CreateTrayIconList()) trayIcons->SetWindow(window);
}

void DispatchTrayIconMessage(UINT message, WPARAM wp, LPARAM lp) {
  if (trayIcons) trayIcons->Dispatch(message, wp, lp);
}

void FreeTrayIconList() {
  clTrayIconList* list = trayIcons;
  trayIcons = nullptr;
  delete list;
}

void RestoreApplication() {
  if (!Application) return;
  Application->Restore();
  ShowWindow(Application->Handle(), SW_HIDE);
  SetForegroundWindow(Application->Handle());
  Application->ProcessMessages();
}

void MinimizeApplication() {
  if (!Application) return;
  Application->Minimize();
  ShowWindow(Application->Handle(), SW_HIDE);
  Application->ProcessMessages();
}
