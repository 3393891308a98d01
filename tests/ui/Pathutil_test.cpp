/*
 * Splits paths as plain strings, then creates a folder chain under the temp folder, puts a plain
 * file in the way and removes it all again.
 */
#include "ui/Pathutil.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// No separator is added because GetTempPathA ends its result with a backslash; the process id
// keeps runs side by side apart.
std::string TempFolder(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + "orvu_fu_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

TEST(FileUtils, PathParts) {
  EXPECT_EQ(ExtractFilePath("C:\\Program Files\\Kelvora\\Kelvora.EXE"), "C:\\Program Files\\Kelvora\\");
  EXPECT_EQ(ExtractFilePath("C:Kelvora.EXE"), "C:");
  EXPECT_EQ(ExtractFilePath("Kelvora.EXE"), "");
  EXPECT_EQ(ExcludeTrailingBackslash("C:\\a\\b\\"), "C:\\a\\b");
  EXPECT_EQ(ExcludeTrailingBackslash("C:\\a"), "C:\\a");
  // A drive root keeps its backslash, since "C:" alone means the current folder of that drive.
  EXPECT_EQ(ExcludeTrailingBackslash("C:\\"), "C:\\");
}

TEST(FileUtils, ForceDirectoriesMakesParentsAndRefusesAFileInTheWay) {
  std::string top = TempFolder("force");
  std::string deep = top + "\\one\\two\\three\\";
  ASSERT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(top + "\\one\\two\\three"));
  EXPECT_FALSE(FileExists(top + "\\one\\two\\three"));
  EXPECT_TRUE(ForceDirectories(deep));  // already there

  std::string file = top + "\\one\\plain";
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_FALSE(ForceDirectories(file));
  // Read before another API call can replace the thread's error code.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(ForceDirectories(file + "\\below"));
  EXPECT_FALSE(ForceDirectories(""));

  // RemoveDirectoryA takes empty folders only, so the file goes first and then the folders from
  // the innermost outwards.
  DeleteFileA(file.c_str());
  RemoveDirectoryA((top + "\\one\\two\\three").c_str());
  RemoveDirectoryA((top + "\\one\\two").c_str());
  RemoveDirectoryA((top + "\\one").c_str());
  RemoveDirectoryA(top.c_str());
}

}  // namespace
