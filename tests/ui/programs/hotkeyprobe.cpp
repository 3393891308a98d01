// A second program that tries to register a hot key:
//   test_hotkeyprobe.exe "Ctrl+Alt+F"
// Exit code 0 when Windows gave it the key (it is given back at once), otherwise the
// error code of RegisterHotKey (1409: another program holds it); 2 for a bad argument.
#include <windows.h>

#include <string>

#include "ui/Keyutil.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 2) return 2;
  const std::wstring wide = argv[1];
  const TShortCut key = TextToShortCut(std::string(wide.begin(), wide.end()));
  if (key == 0) return 2;
  if (!RegisterHotKey(nullptr, 1, ShortCutModifiers(key), key & 0xFF)) return static_cast<int>(GetLastError());
  UnregisterHotKey(nullptr, 1);
  LocalFree(argv);
  return 0;
}
