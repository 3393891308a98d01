// Helpers of the backup tests: a run context that records what the run shows, the drive
// letters that tests/backup/drives.sh gave the test program, and small file helpers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "main/backup/Clfilebackupstep.h"
#include "main/backup/Clfilerestorecontext.h"
#include "tests/support/Removetree.h"

// A run context for the backup, restore and delete runs that records the failure lines,
// the copies and the calls to the program around the run, answers the confirmations as
// the test says, and lets a test act from inside the run (set the cancel flag, lock a
// file).
class clTestBackupContext : public clFileRestoreContext {
 public:
  std::vector<std::wstring> Lines;
  std::vector<std::wstring> Copies;  // target of every copy begun
  std::vector<std::string> Calls;    // finish and display calls, by name
  std::set<char> ExcludedDrives;
  std::vector<std::wstring> ExcludedFolders;
  std::function<void()> OnProcessMessages;
  std::function<void(int)> OnFileProgress;
  int Found = 0;
  uint64_t FoundBytes = 0;

  bool IsDriveExcluded(char letter) override { return ExcludedDrives.count(letter) > 0; }
  bool IsExcludedFolderPath(const wchar_t* path) override {
    for (const std::wstring& folder : ExcludedFolders) {
      if (_wcsicmp(folder.c_str(), path) == 0) return true;
    }
    return false;
  }
  void ProcessMessages() override {
    if (OnProcessMessages) OnProcessMessages();
  }
  void ShowFoundTotals(int count, uint64_t bytes) override {
    Found = count;
    FoundBytes = bytes;
  }
  void SetFileProgress(int percent) override {
    if (OnFileProgress) OnFileProgress(percent);
  }
  void AddFailureLine(const wchar_t* line) override { Lines.push_back(line); }
  void BeforeCopy(const wchar_t* target) override { Copies.push_back(target); }

  bool Answer = false;
  bool AskYesNo(int id) override {
    Calls.push_back("AskYesNo " + std::to_string(id));
    return Answer;
  }
  void DisableProcessButtons() override { Calls.push_back("DisableProcessButtons"); }
  void HideCurrentFile() override { Calls.push_back("HideCurrentFile"); }
  void ActivateQuickLaunchPage() override { Calls.push_back("ActivateQuickLaunchPage"); }
  void ActivateFilesBackupPage() override { Calls.push_back("ActivateFilesBackupPage"); }
  void RestoreFromTray() override { Calls.push_back("RestoreFromTray"); }
  void ShowErrorMessage(int id) override { Calls.push_back("ShowErrorMessage " + std::to_string(id)); }
  void CloseProcessForm() override { Calls.push_back("CloseProcessForm"); }
  void SaveLastBackupTime() override { Calls.push_back("SaveLastBackupTime"); }
  void ShowFinishedWithFailures(int n) override { Calls.push_back("ShowFinishedWithFailures " + std::to_string(n)); }
  void ShowFinished(int after) override { Calls.push_back("ShowFinished " + std::to_string(after)); }
  void EnterCloseMode() override { Calls.push_back("EnterCloseMode"); }
  void EndBusy() override { Calls.push_back("EndBusy"); }

  // The restore and the delete.
  bool Confirm = true;         // Start or Yes pressed
  int ChangedOnlyChoice = -1;  // the box as the user leaves it; -1: as shown
  std::vector<std::wstring> DeleteList;  // what the delete confirmation listed
  std::vector<bool> Unticked;            // by position in that list
  void BeginBusy() override { Calls.push_back("BeginBusy"); }
  void RefreshTargetTree() override { Calls.push_back("RefreshTargetTree"); }
  void ShowInfoMessage(int id) override { Calls.push_back("ShowInfoMessage " + std::to_string(id)); }
  bool ConfirmRestore(bool& changedOnly) override {
    Calls.push_back(std::string("ConfirmRestore ") + (changedOnly ? "ticked" : "unticked"));
    if (ChangedOnlyChoice >= 0) changedOnly = ChangedOnlyChoice == 1;
    return Confirm;
  }
  void BeginRestoreRun() override { Calls.push_back("BeginRestoreRun"); }
  void ShowRestoreFinished() override { Calls.push_back("ShowRestoreFinished"); }
  void ShowRestoreFinishedWithFailures(int n) override {
    Calls.push_back("ShowRestoreFinishedWithFailures " + std::to_string(n));
  }
  bool ConfirmDelete(const std::vector<std::wstring>& paths) override {
    Calls.push_back("ConfirmDelete");
    DeleteList = paths;
    next_ = 0;
    return Confirm;
  }
  bool TakeNextChecked(std::wstring& path) override {
    while (next_ < DeleteList.size()) {
      size_t k = next_++;
      if (k < Unticked.size() && Unticked[k]) continue;
      path = DeleteList[k];
      return true;
    }
    return false;
  }
  void ShowTargetPlaceholder() override { Calls.push_back("ShowTargetPlaceholder"); }
  void OnTargetChanged() override { Calls.push_back("OnTargetChanged"); }

 private:
  size_t next_ = 0;
};

// The n-th drive letter that the launcher mapped for this test program (upper case).
inline char TestDrive(int n) {
  char letters[16] = {};
  DWORD length = GetEnvironmentVariableA("ORVU_DRIVES", letters, sizeof(letters));
  if (static_cast<int>(length) <= n) return 0;
  char c = letters[n];
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

inline std::wstring DriveRoot(char letter) { return std::wstring(1, static_cast<wchar_t>(letter)) + L":\\"; }

// Empties a mapped drive so that every test starts from nothing.
inline void EmptyDrive(char letter) {
  std::wstring root = DriveRoot(letter);
  WIN32_FIND_DATAW record;
  HANDLE search = FindFirstFileW((root + L"*").c_str(), &record);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> names;
  do {
    names.push_back(record.cFileName);
  } while (FindNextFileW(search, &record));
  FindClose(search);
  for (const std::wstring& name : names) {
    std::wstring child = root + name;
    SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (GetFileAttributesW(child.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveTree(child);
    } else {
      DeleteFileW(child.c_str());
    }
  }
}

inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

// The whole file, or "<missing>" when it cannot be read.
inline std::string ReadBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

inline bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A sparse file of that size (Wine extends a file without writing its blocks).
inline bool MakeSizedFile(const std::wstring& path, uint64_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  BOOL ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

inline FILETIME LastWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

inline bool SetLastWriteTime(const std::wstring& path, FILETIME time) {
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BOOL ok = SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
  return ok;
}

inline FILETIME AddSeconds(FILETIME time, double seconds) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  value.QuadPart += static_cast<LONGLONG>(seconds * 10000000.0);
  return FILETIME{value.LowPart, value.HighPart};
}

// Another process that holds a file open for reading, without sharing or with the
// share mode given, until Release (the helper program test_holdopen.exe next to the
// test program).
class clFileHolder {
 public:
  explicit clFileHolder(const std::wstring& path, DWORD share = 0) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring helper = exe;
    helper = helper.substr(0, helper.find_last_of(L'\\') + 1) + L"test_holdopen.exe";
    std::wstring name = L"orvu-hold-" + std::to_wstring(GetCurrentProcessId());
    ready_ = CreateEventW(nullptr, TRUE, FALSE, (name + L"-ready").c_str());
    release_ = CreateEventW(nullptr, TRUE, FALSE, (name + L"-release").c_str());
    std::wstring command = L"\"" + helper + L"\" \"" + path + L"\" " + name + L" " + std::to_wstring(share);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (CreateProcessW(helper.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      process_ = info.hProcess;
      CloseHandle(info.hThread);
      HANDLE waits[2] = {ready_, process_};
      Holding = WaitForMultipleObjects(2, waits, FALSE, 60000) == WAIT_OBJECT_0;
    }
  }
  ~clFileHolder() { Release(); }
  void Release() {
    if (process_) {
      SetEvent(release_);
      WaitForSingleObject(process_, 60000);
      CloseHandle(process_);
      process_ = nullptr;
    }
    if (ready_) CloseHandle(ready_);
    if (release_) CloseHandle(release_);
    ready_ = release_ = nullptr;
  }
  bool Holding = false;

 private:
  HANDLE ready_ = nullptr;
  HANDLE release_ = nullptr;
  HANDLE process_ = nullptr;
};
