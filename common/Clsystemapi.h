// The system entry points that the suite reaches through a table instead of calling
// them directly: the loader (so that run-time binding can be fed other modules and
// names), the version and processor queries, the tick count, and the linked functions
// whose answers a test must choose (the Windows and system folders, the remote access
// error texts, the system locale, the program's own path, the work area, the message
// box, registry values that the system keeps, the notification area, the access
// grant's account lookup and writes, COM object creation). Production code calls
// SystemApi.X(...); the table starts filled with the real functions. Tests put their
// own functions in with clScopedOverride for the length of a test, which is how a test
// gives the program Windows 98, a server edition, a clock or a locale of its choice.
// Functions that are bound by name at run time need no slot here: a test hands out
// its own versions through a fake GetProcAddress.
//
// The device layer keeps its own table of this same kind (device requests).
#pragma once

#include <windows.h>

#include <shellapi.h>

struct clSystemApi {
  HMODULE(WINAPI* LoadLibraryA)(LPCSTR name);
  FARPROC(WINAPI* GetProcAddress)(HMODULE module, LPCSTR name);
  BOOL(WINAPI* FreeLibrary)(HMODULE module);
  // Called with an OSVERSIONINFOA or, cast, an OSVERSIONINFOEXA; the size field tells
  // which.
  BOOL(WINAPI* GetVersionExA)(LPOSVERSIONINFOA info);
  VOID(WINAPI* GetSystemInfo)(LPSYSTEM_INFO info);
  DWORD(WINAPI* GetTickCount)();
  UINT(WINAPI* GetWindowsDirectoryA)(LPSTR buffer, UINT size);
  UINT(WINAPI* GetWindowsDirectoryW)(LPWSTR buffer, UINT size);
  UINT(WINAPI* GetSystemDirectoryA)(LPSTR buffer, UINT size);
  DWORD(WINAPI* RasGetErrorStringW)(UINT code, LPWSTR buffer, DWORD size);
  // The system locale and the names of a locale, which choose the language of the texts.
  LCID(WINAPI* GetSystemDefaultLCID)();
  int(WINAPI* GetLocaleInfoA)(LCID locale, LCTYPE type, LPSTR data, int size);
  // The program's own path, whose folder holds the branding files.
  DWORD(WINAPI* GetModuleFileNameA)(HMODULE module, LPSTR buffer, DWORD size);
  // The system parameters: the work area that windows are placed in.
  BOOL(WINAPI* SystemParametersInfoA)(UINT action, UINT param, PVOID value, UINT winIni);
  // The system's message box, shown before the program's own dialog exists.
  int(WINAPI* MessageBoxW)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags);
  // Registry reads of values that the system keeps (a device driver's description), so
  // that a test can give the program a machine's registry.
  LONG(WINAPI* RegOpenKeyExA)(HKEY root, LPCSTR key, DWORD options, REGSAM access, PHKEY result);
  LONG(WINAPI* RegQueryValueExA)(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
  LONG(WINAPI* RegCloseKey)(HKEY key);
  // The notification area's icons.
  BOOL(WINAPI* Shell_NotifyIconA)(DWORD message, PNOTIFYICONDATAA data);
  // The access grant: the account lookup and the writer of a file's access list.
  BOOL(WINAPI* LookupAccountNameA)(LPCSTR system, LPCSTR account, PSID sid, LPDWORD sidSize, LPSTR domain,
                                   LPDWORD domainSize, PSID_NAME_USE use);
  BOOL(WINAPI* SetFileSecurityA)(LPCSTR path, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd);
  BOOL(WINAPI* SetFileSecurityW)(LPCWSTR path, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd);
  // COM objects of the system (the shell's link object).
  HRESULT(WINAPI* CoCreateInstance)(REFCLSID cls, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);
};

extern clSystemApi SystemApi;

// Puts a value into a table slot (or any variable) and gives the old one back when
// the scope ends.
template <class T>
class clScopedOverride {
 public:
  clScopedOverride(T& slot, T value) : slot_(slot), saved_(slot) { slot_ = value; }
  ~clScopedOverride() { slot_ = saved_; }
  clScopedOverride(const clScopedOverride&) = delete;
  clScopedOverride& operator=(const clScopedOverride&) = delete;

 private:
  T& slot_;
  T saved_;
};
