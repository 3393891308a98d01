/*
 * Drains the pending window messages without waiting for new ones; with no application object, a
 * plain peek-and-dispatch loop does it.
 */
#include "installer/Setupmsgutil.h"

#include <windows.h>

#include "ui/Application.h"

void ProcessPendingMessages() {
  if (Application) {
    Application->ProcessMessages();
    return;
  }
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}
