// The fixture of the backup engine's run tests: the two drive letters that the launcher
// mapped (drives.sh), drive 0 the PC's side and drive 1 the target, both emptied before
// and after each test, and a run context for that target with its split record.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/Sysapiutil.h"
#include "main/backup/Clfilesplitrecord.h"
#include "tests/backup/Backuptestsupport.h"

class clTwoDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShellApiLoad();
    source_ = TestDrive(0);
    target_ = TestDrive(1);
    ASSERT_TRUE(source_ && target_);
    EmptyDrive(source_);
    EmptyDrive(target_);
    context_.TargetLetter = target_;
    context_.SplitRecord = &record_;
  }
  void TearDown() override {
    EmptyDrive(source_);
    EmptyDrive(target_);
  }

  // The names in a folder, sorted, temporary files included.
  static std::vector<std::wstring> Listing(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW record;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &record);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      std::wstring name = record.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &record));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
  }

  char source_ = 0, target_ = 0;
  clFileSplitRecord record_;
  clTestBackupContext context_;
};
