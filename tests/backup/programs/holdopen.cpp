// Holds a file open until told to let go: test_holdopen.exe PATH NAME [SHARE], without
// sharing or with the share mode SHARE (1 = FILE_SHARE_READ).
// Signals the event NAME-ready once the file is open and closes it when NAME-release is
// set (or after two minutes). Exit code 0, or 1 when the file cannot be opened.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  DWORD share = argc > 3 ? static_cast<DWORD>(_wtoi(argv[3])) : 0;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  std::wstring name = argv[2];
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, (name + L"-ready").c_str());
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, (name + L"-release").c_str());
  SetEvent(ready);
  WaitForSingleObject(release, 120000);
  CloseHandle(file);
  return 0;
}
