// Helpers of the setup engine's tests: a machine of the test's own in a temporary
// folder (the Windows folder, the system folder and the special folders of the shell
// point into it, and the running program's path can be set), unique driver names with
// their registry keys removed at the end, the payload resources that the test program
// carries, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Sysapiutil.h"
#include "common/Winverutil.h"
#include "installer/Driverrecordutil.h"
#include "installer/Setupregistryutil.h"
#include "tests/support/Removetree.h"
#include "tests/common/Fakesystem.h"

// BINRES resources of the test programs (payload.rc), and their files on disk.
constexpr uint16_t kPayloadDriver = 30001;  // 4321 bytes
constexpr uint16_t kPayloadImage = 30002;   // 70000 bytes
constexpr uint16_t kPayloadEmpty = 30003;   // 0 bytes
constexpr uint16_t kPayloadMissing = 30099;
constexpr DWORD kPayloadDriverSize = 4321;
constexpr DWORD kPayloadImageSize = 70000;

inline std::string PayloadFile(const char* name) { return std::string(ORVU_PAYLOAD_DIR) + "/" + name; }

inline std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file holds exactly the bytes of the expected file; the message says where it
// differs instead of printing both.
inline ::testing::AssertionResult SameFile(const std::string& path, const std::string& expected) {
  std::vector<char> a = ReadBytes(path), b = ReadBytes(expected);
  if (a == b) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return ::testing::AssertionFailure() << path << ": " << a.size() << " bytes, expected " << b.size()
                                       << "; first difference at " << at;
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
  std::vector<char> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

inline bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A name unique to this process and call: drivers, products and registry values of
// parallel tests never meet.
inline std::string UniqueName(const char* prefix) {
  static int counter = 0;
  return std::string(prefix) + std::to_string(GetCurrentProcessId()) + "X" + std::to_string(++counter);
}

// The test's own machine: a temporary folder holding the Windows folder (with
// system32\drivers and system), the all-users and the user's desktop, Programs menu and
// Startup folders, and a folder for the running program. A given Windows version.
class clSetupTestMachine {
 public:
  explicit clSetupTestMachine(DWORD platform = VER_PLATFORM_WIN32_NT, DWORD major = 5, DWORD minor = 1)
      : windows_(SystemApi.GetWindowsDirectoryA, &clSetupTestMachine::WindowsDirectory),
        program_(SystemApi.GetModuleFileNameA, &clSetupTestMachine::ModuleFileName) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // Parameterised tests have a slash in their names.
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : test) c = c == '/' ? '_' : c;
    Root = std::string(temp) + "orvu_setup_" + std::to_string(GetCurrentProcessId()) + "_" + test;
    RemoveTree(Wide(Root));
    Windows = Root + "\\WINDOWS";
    System = Windows + "\\system32";
    ProgramFolder = Root + "\\Setup Folder";
    ProgramPath = ProgramFolder + "\\Setup.exe";
    folders_ = {{CSIDL_SYSTEM, System},
                {CSIDL_COMMON_DESKTOPDIRECTORY, Root + "\\All Users\\Desktop"},
                {CSIDL_DESKTOPDIRECTORY, Root + "\\User\\Desktop"},
                {CSIDL_COMMON_PROGRAMS, Root + "\\All Users\\Programs"},
                {CSIDL_PROGRAMS, Root + "\\User\\Programs"},
                {CSIDL_COMMON_STARTUP, Root + "\\All Users\\Programs\\Startup"},
                {CSIDL_STARTUP, Root + "\\User\\Programs\\Startup"}};
    for (const std::string& folder : {Windows, System, System + "\\drivers", Windows + "\\system", ProgramFolder}) {
      SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    }
    machine_ = this;
    fake_.SetVersion(platform, major, minor);
    fake_.Export("shell32.dll", "SHGetFolderPathA", &clSetupTestMachine::FolderPath);
    EXPECT_TRUE(ShellApiLoad());
  }
  ~clSetupTestMachine() {
    ShellApiFree();
    machine_ = nullptr;
    RemoveTree(Wide(Root));
  }
  clSetupTestMachine(const clSetupTestMachine&) = delete;
  clSetupTestMachine& operator=(const clSetupTestMachine&) = delete;

  // The special folder of a CSIDL; a folder set empty is one the system cannot name.
  std::string& Folder(int csidl) { return folders_[csidl]; }
  FakeSystem& Fake() { return fake_; }

  static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

  std::string Root, Windows, System, ProgramFolder, ProgramPath;

 private:
  static clSetupTestMachine* machine_;
  static UINT WINAPI WindowsDirectory(LPSTR buffer, UINT size) {
    const std::string& folder = machine_->Windows;
    if (folder.size() >= size) return static_cast<UINT>(folder.size() + 1);
    lstrcpyA(buffer, folder.c_str());
    return static_cast<UINT>(folder.size());
  }
  static DWORD WINAPI ModuleFileName(HMODULE, LPSTR buffer, DWORD size) {
    const std::string& path = machine_->ProgramPath;
    lstrcpynA(buffer, path.c_str(), static_cast<int>(size));
    return static_cast<DWORD>(path.size() < size ? path.size() : size);
  }
  static HRESULT WINAPI FolderPath(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
    auto it = machine_->folders_.find(csidl & 0xFF);
    if (it == machine_->folders_.end() || it->second.empty()) return E_FAIL;
    lstrcpyA(path, it->second.c_str());
    return S_OK;
  }

  FakeSystem fake_;
  std::map<int, std::string> folders_;
  clScopedOverride<decltype(SystemApi.GetWindowsDirectoryA)> windows_;
  clScopedOverride<decltype(SystemApi.GetModuleFileNameA)> program_;
};

inline clSetupTestMachine* clSetupTestMachine::machine_ = nullptr;

// A driver name of the test's own whose key under Software\ORVU goes at the end.
class clTestDriverName {
 public:
  clTestDriverName() : Name(UniqueName("ORVUT")) {}
  ~clTestDriverName() { DeleteRegKey(HKEY_LOCAL_MACHINE, OrvuKeyPath(Name.c_str()).c_str()); }
  clTestDriverName(const clTestDriverName&) = delete;
  clTestDriverName& operator=(const clTestDriverName&) = delete;

  const char* c_str() const { return Name.c_str(); }
  std::string Name;
};
