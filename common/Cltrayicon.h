// One icon of the notification area, through the shell's 8-bit interface
// (Shell_NotifyIconA): its id is both the icon's id and the number of the callback
// message that the shell sends to the icon's window. The icon's list items are its
// handlers: a closure per event, of which only the first one found for an event is ever
// called. Dispatch turns the shell's mouse messages into six click events:
//   1 left click, 2 left double click, 3 right click, 4 right double click,
//   5 middle click, 6 middle double click.
// A button-up raises a click only when the last message the icon accepted was that
// button's button-down (which the click leaves in place); a double click that a handler
// took leaves nothing for the button-up that ends it.
//
// The record is the full NOTIFYICONDATAA of 488 bytes (a 128-character tip). A shell
// that refuses it when the icon is added (before version 5) is asked again with the
// original 88-byte record, which is then used for every later call. The icon handle
// is the caller's: the object never destroys it. Destroying the object removes a shown
// icon from the notification area first.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include "common/Clorvuobjectlist.h"
#include "ui/Closure.h"

class clTrayIcon;

// A handler of a tray-icon event, called with the icon.
using TTrayIconEvent = Closure<void(clTrayIcon*)>;

enum {
  kTrayLeftClick = 1,
  kTrayLeftDoubleClick = 2,
  kTrayRightClick = 3,
  kTrayRightDoubleClick = 4,
  kTrayMiddleClick = 5,
  kTrayMiddleDoubleClick = 6,
};

class clTrayIconFunction : public clOrvuObject {
 public:
  ~clTrayIconFunction() override = default;

  TTrayIconEvent Handler;  // none at creation
  int Event = 0;
};

class clTrayIcon : public clOrvuObjectList {
 public:
  clTrayIcon();
  // Removes the icon when shown; the base then deletes the handler items.
  ~clTrayIcon() override;

  clOrvuObject* NewItem() override;

  // The icon's id and callback message.
  void SetId(int id);
  // The window that receives the icon's messages; a shown icon moves to it at once.
  void SetWindow(HWND window);
  // A new handle is shown at once; null forgets the icon and takes it off the
  // notification area (flags, tip and messages stay for a later SetIcon and Show).
  void SetIcon(HICON icon);
  // A tip of 1 to 63 characters; an empty or longer one leaves the text and shows none.
  void SetTip(const char* tip);
  // Adds the icon to the notification area; true when it is (or already was) there.
  bool Show();
  // Removes it; always true.
  bool Hide();

  clTrayIconFunction* AddHandler(int event, TTrayIconEvent handler);
  clTrayIconFunction* FindHandler(int event);
  // Calls the first handler of the event; false when it has none or no closure.
  bool CallHandler(int event);
  void Dispatch(UINT message, WPARAM wp, LPARAM lp);
  // The shell made its notification area anew: a shown icon is added again.
  void AddAgain();

  bool Shown() const { return shown_; }
  UINT LastMouseMessage() const { return lastMouse_; }
  const NOTIFYICONDATAA& Record() const { return record_; }

  // The record sizes: the full one, and the one of shells before version 5.
  static constexpr DWORD kFullSize = 488;
  static constexpr DWORD kOriginalSize = 88;

 private:
  BOOL Notify(DWORD message);
  void Modify();

  bool shown_ = false;
  UINT lastMouse_ = 0;
  NOTIFYICONDATAA record_;
};
