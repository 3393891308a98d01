// ASPI for Win32 on the simulated machine: the exports of the fake "WNASPI32.DLL".
#pragma once

#include <windows.h>

#include <vector>

class clSimDisk;

struct clSimAspi {
  // The export of that name, or null.
  static FARPROC Export(const char* name);
  static DWORD __cdecl GetASPI32SupportInfo();
  static DWORD __cdecl SendASPI32Command(void* srb);
  // Waits for the threads that complete deferred commands and closes them, and ends the
  // commands of a hung adapter as aborted.
  static void JoinThreads();
  // Ends every command of a hung adapter with the ASPI status; with noticeLater, the
  // event or posting routine is told only after the next command has gone out.
  static void FinishHung(BYTE status, bool noticeLater);

 private:
  static std::vector<clSimDisk*> PresentDisks();
  static int Adapters();
  static BYTE Execute(BYTE* srb);
};
