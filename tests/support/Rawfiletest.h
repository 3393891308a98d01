// The fixture of tests of a file that they read and write byte for byte: a folder of its
// own under the temp folder, named after the test, and the file's path in it; the file
// and the folder are removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

namespace guitest {

class RawFileTest : public ::testing::Test {
 protected:
  explicit RawFileTest(const char* fileName) : fileName_(fileName) {}
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + "orvu_" + std::to_string(GetCurrentProcessId()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(folder_.c_str(), nullptr);
    path_ = folder_ + "\\" + fileName_;
  }
  void TearDown() override {
    DeleteFileA(path_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  void WriteRaw(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string ReadRaw() {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string fileName_, folder_, path_;
};

}  // namespace guitest
