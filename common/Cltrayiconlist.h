// The tray icons of the program: the owning list of the icons with the window that all
// of them report to, and the process-wide list with the functions the program calls.
// The list's Dispatch passes every message of that window to every icon in list order;
// when the shell makes its notification area anew (the "TaskbarCreated" message that
// it sends every top-level window after Explorer restarts), every shown icon is added
// again, so that the program stays reachable from its icon.
#pragma once

#include <windows.h>

#include "common/Cltrayicon.h"

class clTrayIconList : public clOrvuObjectList {
 public:
  ~clTrayIconList() override;

  clOrvuObject* NewItem() override;
  // A new icon with the id and the list's window; null when it cannot be made.
  clTrayIcon* NewTrayIcon(int id);
  // The window of the list and of every icon in it.
  void SetWindow(HWND window);
  HWND Window() const { return window_; }
  void Dispatch(UINT message, WPARAM wp, LPARAM lp);

 private:
  HWND window_ = nullptr;
  bool* alive_ = nullptr;  // the running Dispatch learns that the list is gone
};

// The process-wide list: made on first use, deleted by FreeTrayIconList (which takes
// every shown icon off the notification area).
bool CreateTrayIconList();
clTrayIconList* TrayIconList();
clTrayIcon* NewTrayIcon(int id);
void SetTrayIconWindow(HWND window);
// Passes a message of the icons' window to the list; nothing while there is none.
void DispatchTrayIconMessage(UINT message, WPARAM wp, LPARAM lp);
void FreeTrayIconList();

// Restores the application from the notification area: the application object's
// Restore, its own (taskbar) window stays hidden and is brought to the foreground, and
// pending messages are processed.
void RestoreApplication();
// Minimises the application into the notification area: its forms are hidden with it
// and its own window is hidden; pending messages are processed.
void MinimizeApplication();
