/*
 * Finds file, message and shell functions by name at run time, keeps their addresses in two
 * tables, and forwards calls through thin wrappers. Off the NT family, unicows.dll is asked first
 * when it can be loaded. The kernel wrappers load their table themselves on first use. The shell
 * wrappers read their table as it stands, so ShellApiLoad has to run before them for its bindings
 * to count. An empty slot leads to the linked function or, where a wrapper has no such fallback,
 * to a failure result.
 */
#include "common/Sysapiutil.h"

#include <shlobj.h>

#include <cstring>

#include "common/Clsystemapi.h"
#include "common/Winverutil.h"

namespace {

// Fills slot from module by name; with onlyIfNull a slot that is already bound keeps
// its function (the first library that exports a name wins).
template <class F>
void Bind(HMODULE module, const char* name, F& slot, bool onlyIfNull = false) {
  if (onlyIfNull && slot) return;
  // A name that the module does not export leaves null in the slot, which the wrappers read as
  // missing. The cast is unchecked: the string and the slot must name the same function, down to
  // the A or W ending.
  slot = reinterpret_cast<F>(SystemApi.GetProcAddress(module, name));
}

// Clears the handle as well, so releasing twice is harmless and the load functions see the library
// as not loaded.
void Release(HMODULE& module) {
  if (module) SystemApi.FreeLibrary(module);
  module = nullptr;
}

// A non-null kernel32 doubles as the mark that the group is loaded. Taking each slot's type from
// the SDK declaration keeps its signature and calling convention in step with the linked function
// that may stand in for it.
struct KernelGroup {
  HMODULE kernel32 = nullptr;
  HMODULE unicows = nullptr;
  decltype(&::CreateFileA) CreateFileA = nullptr;
  decltype(&::CreateFileW) CreateFileW = nullptr;
  decltype(&::CopyFileA) CopyFileA = nullptr;
  decltype(&::CopyFileW) CopyFileW = nullptr;
  decltype(&::CopyFileExW) CopyFileExW = nullptr;
  decltype(&::DeleteFileA) DeleteFileA = nullptr;
  decltype(&::DeleteFileW) DeleteFileW = nullptr;
  decltype(&::SetFileAttributesA) SetFileAttributesA = nullptr;
  decltype(&::SetFileAttributesW) SetFileAttributesW = nullptr;
  decltype(&::FindFirstFileW) FindFirstFileW = nullptr;
  decltype(&::FindNextFileW) FindNextFileW = nullptr;
  decltype(&::FormatMessageA) FormatMessageA = nullptr;
  decltype(&::FormatMessageW) FormatMessageW = nullptr;
  decltype(&::MoveFileW) MoveFileW = nullptr;
  decltype(&::GetFileAttributesW) GetFileAttributesW = nullptr;
  decltype(&::GetFileAttributesExW) GetFileAttributesExW = nullptr;
  decltype(&::GetNativeSystemInfo) GetNativeSystemInfo = nullptr;
};

// Here shell32 is the loaded mark; shfolder and unicows may stay null in a loaded group.
struct ShellGroup {
  HMODULE shell32 = nullptr;
  HMODULE shfolder = nullptr;
  HMODULE unicows = nullptr;
  decltype(&::SHGetFolderPathA) SHGetFolderPathA = nullptr;
  decltype(&::SHGetFolderPathW) SHGetFolderPathW = nullptr;
  decltype(&::SHCreateDirectoryExW) SHCreateDirectoryExW = nullptr;
  decltype(&::SHGetFileInfoA) SHGetFileInfoA = nullptr;
  decltype(&::SHGetFileInfoW) SHGetFileInfoW = nullptr;
  decltype(&::SHFileOperationA) SHFileOperationA = nullptr;
  decltype(&::SHFileOperationW) SHFileOperationW = nullptr;
};

KernelGroup kernel;
ShellGroup shell;

// Binds the kernel group when needed, then calls the bound function of slot, or the
// linked one when the name is missing.
template <class F, class... Args>
auto CallKernel(F KernelGroup::*slot, F linked, Args... args) {
  // The result can be ignored: after a failed load the slots are null and the linked function is
  // taken. The same happens to a call that arrives from inside the version test, before the slots
  // are filled.
  KernelApiLoad();
  F f = kernel.*slot ? kernel.*slot : linked;
  // Nothing runs after this call, so GetLastError still gives the caller the error that the
  // function set.
  return f(args...);
}

// Fills only slots that are still empty, so the order in which ShellApiLoad passes the libraries
// is their order of priority.
void BindShellFrom(HMODULE module) {
  if (!module) return;
  Bind(module, "SHGetFolderPathA", shell.SHGetFolderPathA, true);
  Bind(module, "SHGetFolderPathW", shell.SHGetFolderPathW, true);
  Bind(module, "SHCreateDirectoryExW", shell.SHCreateDirectoryExW, true);
  Bind(module, "SHGetFileInfoA", shell.SHGetFileInfoA, true);
  Bind(module, "SHGetFileInfoW", shell.SHGetFileInfoW, true);
  Bind(module, "SHFileOperationA", shell.SHFileOperationA, true);
  Bind(module, "SHFileOperationW", shell.SHFileOperationW, true);
}

}  // namespace

bool KernelApiLoad() {
  if (kernel.kernel32) return true;
  kernel.kernel32 = SystemApi.LoadLibraryA("Kernel32.DLL");
  // The handle stays null on failure, so the next wrapper call tries the load again.
  if (!kernel.kernel32) return false;
  // From here on the group counts as loaded: the version test below may ask for the
  // processor architecture, whose wrapper calls back in here.
  Bind(kernel.kernel32, "GetNativeSystemInfo", kernel.GetNativeSystemInfo);
  HMODULE from = kernel.kernel32;
  if (!IsWindowsNt()) {
    kernel.unicows = SystemApi.LoadLibraryA("unicows.dll");
    // When unicows.dll loads, it replaces Kernel32 for the whole list below, 8-bit names included.
    // A name it lacks is not looked up in Kernel32 afterwards: the slot stays null and CallKernel
    // uses the linked function.
    if (kernel.unicows) from = kernel.unicows;
  }
  Bind(from, "CreateFileA", kernel.CreateFileA);
  Bind(from, "CreateFileW", kernel.CreateFileW);
  Bind(from, "CopyFileA", kernel.CopyFileA);
  Bind(from, "CopyFileW", kernel.CopyFileW);
  Bind(from, "CopyFileExW", kernel.CopyFileExW);
  Bind(from, "DeleteFileA", kernel.DeleteFileA);
  Bind(from, "DeleteFileW", kernel.DeleteFileW);
  Bind(from, "SetFileAttributesA", kernel.SetFileAttributesA);
  Bind(from, "SetFileAttributesW", kernel.SetFileAttributesW);
  Bind(from, "FindFirstFileW", kernel.FindFirstFileW);
  Bind(from, "FindNextFileW", kernel.FindNextFileW);
  Bind(from, "FormatMessageA", kernel.FormatMessageA);
  Bind(from, "FormatMessageW", kernel.FormatMessageW);
  Bind(from, "MoveFileW", kernel.MoveFileW);
  Bind(from, "GetFileAttributesW", kernel.GetFileAttributesW);
  Bind(from, "GetFileAttributesExW", kernel.GetFileAttributesExW);
  return true;
}

// The table is reset together with the libraries, since its addresses may point into unloaded code
// afterwards. A later kernel wrapper call loads the group anew.
void KernelApiFree() {
  Release(kernel.unicows);
  Release(kernel.kernel32);
  kernel = KernelGroup();
}

HANDLE ApiCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD flags, HANDLE templateFile) {
  return CallKernel(&KernelGroup::CreateFileA, ::CreateFileA, name, access, share, security, disposition,
                    flags, templateFile);
}

HANDLE ApiCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD flags, HANDLE templateFile) {
  return CallKernel(&KernelGroup::CreateFileW, ::CreateFileW, name, access, share, security, disposition,
                    flags, templateFile);
}

BOOL ApiCopyFileA(LPCSTR source, LPCSTR target, BOOL failIfExists) {
  return CallKernel(&KernelGroup::CopyFileA, ::CopyFileA, source, target, failIfExists);
}

BOOL ApiCopyFileW(LPCWSTR source, LPCWSTR target, BOOL failIfExists) {
  return CallKernel(&KernelGroup::CopyFileW, ::CopyFileW, source, target, failIfExists);
}

BOOL ApiCopyFileExW(LPCWSTR source, LPCWSTR target, LPPROGRESS_ROUTINE progress, LPVOID data,
                    LPBOOL cancel, DWORD flags) {
  return CallKernel(&KernelGroup::CopyFileExW, ::CopyFileExW, source, target, progress, data, cancel, flags);
}

BOOL ApiDeleteFileA(LPCSTR name) {
  return CallKernel(&KernelGroup::DeleteFileA, ::DeleteFileA, name);
}

BOOL ApiDeleteFileW(LPCWSTR name) {
  return CallKernel(&KernelGroup::DeleteFileW, ::DeleteFileW, name);
}

BOOL ApiSetFileAttributesA(LPCSTR name, DWORD attributes) {
  return CallKernel(&KernelGroup::SetFileAttributesA, ::SetFileAttributesA, name, attributes);
}

BOOL ApiSetFileAttributesW(LPCWSTR name, DWORD attributes) {
  return CallKernel(&KernelGroup::SetFileAttributesW, ::SetFileAttributesW, name, attributes);
}

HANDLE ApiFindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  return CallKernel(&KernelGroup::FindFirstFileW, ::FindFirstFileW, pattern, data);
}

BOOL ApiFindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
  return CallKernel(&KernelGroup::FindNextFileW, ::FindNextFileW, find, data);
}

DWORD ApiFormatMessageA(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPSTR buffer,
                        DWORD size, va_list* args) {
  return CallKernel(&KernelGroup::FormatMessageA, ::FormatMessageA, flags, source, id, language, buffer, size,
                    args);
}

DWORD ApiFormatMessageW(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPWSTR buffer,
                        DWORD size, va_list* args) {
  return CallKernel(&KernelGroup::FormatMessageW, ::FormatMessageW, flags, source, id, language, buffer, size,
                    args);
}

// WINAPI and the exact parameter list give this wrapper the same type as MoveFileW, so its address
// fits wherever a pointer to the system function is expected. The two attribute wrappers below
// follow the same rule.
BOOL WINAPI ApiMoveFileW(LPCWSTR from, LPCWSTR to) {
  return CallKernel(&KernelGroup::MoveFileW, ::MoveFileW, from, to);
}

DWORD WINAPI ApiGetFileAttributesW(LPCWSTR name) {
  return CallKernel(&KernelGroup::GetFileAttributesW, ::GetFileAttributesW, name);
}

BOOL WINAPI ApiGetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  return CallKernel(&KernelGroup::GetFileAttributesExW, ::GetFileAttributesExW, name, level, info);
}

bool ApiGetNativeSystemInfo(LPSYSTEM_INFO info) {
  KernelApiLoad();
  // This wrapper has no linked fallback: without the export it returns false and leaves info
  // untouched.
  if (!kernel.GetNativeSystemInfo) return false;
  kernel.GetNativeSystemInfo(info);
  return true;
}

bool ShellApiLoad() {
  if (shell.shell32) return true;
  shell.shell32 = SystemApi.LoadLibraryA("Shell32.DLL");
  // Only a missing Shell32 fails the load; the other two libraries are optional, and BindShellFrom
  // skips a null handle.
  if (!shell.shell32) return false;
  shell.shfolder = SystemApi.LoadLibraryA("SHFolder.DLL");
  if (!IsWindowsNt()) shell.unicows = SystemApi.LoadLibraryA("unicows.dll");
  // First export wins. On the NT family the unicows handle is null, so SHGetFolderPathA comes from
  // Shell32 if exported there, else from SHFolder. Elsewhere unicows goes first, ahead of any wide
  // function that Shell32 exports under the same name.
  BindShellFrom(shell.unicows);
  BindShellFrom(shell.shell32);
  BindShellFrom(shell.shfolder);
  KernelApiLoad();
  return true;
}

// Frees the kernel group too, even if a kernel wrapper had loaded it earlier. Kernel wrappers
// reload on their next call, but shell wrappers stay on their fallbacks until ShellApiLoad runs
// again.
void ShellApiFree() {
  Release(shell.unicows);
  Release(shell.shfolder);
  Release(shell.shell32);
  shell = ShellGroup();
  KernelApiFree();
}

HRESULT ApiSHGetFolderPathA(HWND window, int csidl, HANDLE token, DWORD flags, LPSTR path) {
  // S_FALSE passes SUCCEEDED although path was not written, so a caller must compare with S_OK.
  // The wide version answers E_FAIL instead.
  if (!shell.SHGetFolderPathA) return S_FALSE;
  return shell.SHGetFolderPathA(window, csidl, token, flags, path);
}

HRESULT ApiSHGetFolderPathW(HWND window, int csidl, HANDLE token, DWORD flags, LPWSTR path) {
  if (!shell.SHGetFolderPathW) return E_FAIL;
  return shell.SHGetFolderPathW(window, csidl, token, flags, path);
}

int ApiSHCreateDirectoryExW(HWND window, LPCWSTR path, const SECURITY_ATTRIBUTES* security) {
  // The function itself returns Win32 codes with 0 for success. E_FAIL as an int is -2147467259,
  // so a test against 0 catches this case too.
  if (!shell.SHCreateDirectoryExW) return E_FAIL;
  return shell.SHCreateDirectoryExW(window, path, security);
}

DWORD_PTR ApiSHGetFileInfoA(LPCSTR path, DWORD attributes, SHFILEINFOA* info, UINT flags) {
  // Zeroed first so that a failed query leaves hIcon and iIcon at 0: GetShellIconA and
  // GetShellIconIndexA read these fields without looking at the return value.
  memset(info, 0, sizeof(*info));
  auto f = shell.SHGetFileInfoA ? shell.SHGetFileInfoA : ::SHGetFileInfoA;
  return f(path, attributes, info, sizeof(*info), flags);
}

DWORD_PTR ApiSHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT flags) {
  memset(info, 0, sizeof(*info));
  auto f = shell.SHGetFileInfoW ? shell.SHGetFileInfoW : ::SHGetFileInfoW;
  return f(path, attributes, info, sizeof(*info), flags);
}

int ApiSHFileOperationA(LPSHFILEOPSTRUCTA operation) {
  auto f = shell.SHFileOperationA ? shell.SHFileOperationA : ::SHFileOperationA;
  return f(operation);
}

int ApiSHFileOperationW(LPSHFILEOPSTRUCTW operation) {
  auto f = shell.SHFileOperationW ? shell.SHFileOperationW : ::SHFileOperationW;
  return f(operation);
}

// Also false before ShellApiLoad has run, whatever the system; GetShellIconW then tries the 8-bit
// query first. ShellDeleteFileW relies on the test below in the same way, but only for paths with
// an exact 8-bit form.
bool IsSHGetFileInfoWBound() { return shell.SHGetFileInfoW != nullptr; }
bool IsSHFileOperationWBound() { return shell.SHFileOperationW != nullptr; }
