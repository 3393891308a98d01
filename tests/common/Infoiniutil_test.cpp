/*
 * Checks how branding values are looked up in the INI file of a language and in the neutral
 * Info.Ini, and where each kind of value falls back. The fixture replaces the module file name
 * function of the system table, so path lookups lead to a temporary folder where the tests write
 * their files. A derived fixture adds a language list whose current language is German, for the
 * functions that take no language argument.
 */
#include "common/Infoiniutil.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "common/Clsystemapi.h"
#include "common/Clwinmsglanguagelist.h"
#include "tests/common/Msgfixture.h"

namespace {

// The program seems to run from a folder of the test's own, where the test puts its
// branding files.
class BrandingTest : public ::testing::Test {
 protected:
  // The process id and the test name keep the folders of parallel runs apart. The trailing
  // backslash is part of folder, so file names are simply appended.
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder = std::string(temp) + "orvu_info_" + std::to_string(GetCurrentProcessId()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
  }
  // RemoveDirectoryA removes only an empty folder, so a test that writes a file of another name
  // must add that name here.
  void TearDown() override {
    for (const char* f : {"Info.Ini", "InfoENG.Ini", "InfoDEU.Ini", "InfoCHT.Ini"}) DeleteFileA((folder + f).c_str());
    RemoveDirectoryA(folder.c_str());
  }
  // Binary mode keeps each \r\n as given. The temporary stream closes at the end of the statement,
  // so the file is complete before anything reads it.
  void Write(const char* name, const std::string& text) { std::ofstream(folder + name, std::ios::binary) << text; }

  // Static because ModuleFileName is a plain callback and gets no fixture pointer.
  static std::string folder;
  static DWORD WINAPI ModuleFileName(HMODULE, LPSTR buffer, DWORD size) {
    std::string path = folder + "Kelvora.EXE";
    lstrcpynA(buffer, path.c_str(), size);
    return static_cast<DWORD>(path.size());
  }
  clScopedOverride<decltype(SystemApi.GetModuleFileNameA)> module_{SystemApi.GetModuleFileNameA, &ModuleFileName};
};
std::string BrandingTest::folder;

TEST_F(BrandingTest, FilesLieInTheProgramsFolder) {
  EXPECT_EQ(GetProgramFolderA(), folder);
  EXPECT_EQ(GetInfoIniPath("CHT"), folder + "InfoCHT.Ini");
  EXPECT_EQ(GetInfoIniPath(nullptr), folder + "Info.Ini");
  EXPECT_EQ(GetInfoIniPath(""), folder + "Info.Ini");
}

TEST_F(BrandingTest, LanguageFileFirstThenInfoIni) {
  Write("Info.Ini", "[Main]\r\nLOGO=main.bmp\r\n[ABOUT]\r\nLOGO=about.bmp\r\nURL=http://neutral.example\r\n");
  Write("InfoDEU.Ini", "[ABOUT]\r\nURL=http://de.example\r\n[Loading]\r\nLOGO=laden.jpg\r\n");
  EXPECT_EQ(InfoIniRead("DEU", "ABOUT", "URL"), "http://de.example");
  // The fallback works value by value: the German file exists, but lacks this one.
  EXPECT_EQ(InfoIniRead("DEU", "Main", "LOGO"), "main.bmp");      // missing in DEU
  EXPECT_EQ(InfoIniRead("DEU", "Loading", "LOGO"), "laden.jpg");  // missing in Info.Ini
  EXPECT_EQ(InfoIniRead("CHT", "ABOUT", "URL"), "http://neutral.example");  // no CHT file
  EXPECT_EQ(InfoIniRead("DEU", "Help", "CHM"), "");
  EXPECT_EQ(IniReadValue("", "ABOUT", "URL"), "");
}

// Lines are joined with \r\n, without one at the end. A missing INFO2 ends the text just as an
// empty INFO3 does. A language without a file gives an empty text, not the lines of Info.Ini.
TEST_F(BrandingTest, AboutLinesStopAtTheFirstEmptyOne) {
  Write("InfoDEU.Ini", "[ABOUT]\r\nINFO1=Zeile eins\r\nINFO2=Zeile zwei\r\nINFO3=\r\nINFO4=nie gelesen\r\n");
  Write("InfoENG.Ini", "[ABOUT]\r\nINFO1=Only line\r\nINFO3=not read\r\n");
  Write("Info.Ini", "[ABOUT]\r\nINFO1=neutral\r\n");
  EXPECT_EQ(GetInfoAboutLines("DEU"), "Zeile eins\r\nZeile zwei");
  EXPECT_EQ(GetInfoAboutLines("ENG"), "Only line");
  EXPECT_EQ(GetInfoAboutLines("CHT"), "");
}

// There is no fallback here: CHT has no file and gets an empty name, although Info.Ini holds one.
// Null asks for Info.Ini itself.
TEST_F(BrandingTest, HelpFileComesFromTheOneFileAsked) {
  Write("Info.Ini", "[Help]\r\nCHM=Kelvora.chm\r\n");
  Write("InfoDEU.Ini", "[Help]\r\nCHM=KelvoraDEU.chm\r\n");
  EXPECT_EQ(GetInfoHelpFile("DEU"), "KelvoraDEU.chm");
  EXPECT_EQ(GetInfoHelpFile("CHT"), "");
  EXPECT_EQ(GetInfoHelpFile(nullptr), "Kelvora.chm");
}

TEST_F(BrandingTest, MissingFilesGiveEmptyValuesAndNothingIsCreated) {
  EXPECT_EQ(GetInfoUrl(), "");
  EXPECT_EQ(GetInfoAboutText(), "");
  EXPECT_EQ(GetInfoMainLogo(), "");
  EXPECT_EQ(GetFileAttributesA((folder + "Info.Ini").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A German system: the language list's current language is DEU.
class GermanBrandingTest : public BrandingTest {
 protected:
  // The base class goes first because it makes the folder. The last check confirms that German
  // really is the current language.
  void SetUp() override {
    BrandingTest::SetUp();
    ASSERT_NE(list_.AddLanguage(21000, "ENG"), nullptr);
    ASSERT_NE(list_.AddLanguage(21006, "DEU"), nullptr);
    ASSERT_EQ(GetMsgLanguageString(), "DEU");
  }
  // Must stay declared before languages_: members are destroyed in reverse order, so the list
  // outlives the pointer to it.
  clWinMsgLanguageList list_{"DEU"};
  ScopedLanguages languages_{&list_};
};

TEST_F(GermanBrandingTest, LogosAndUrlFallBackToInfoIni) {
  Write("InfoDEU.Ini", "[ABOUT]\r\nURL=http://de.example\r\n[Loading]\r\nLOGO=laden.jpg\r\n");
  Write("Info.Ini",
        "[Main]\r\nLOGO=main.bmp\r\n[Loading]\r\nLOGO=loading.bmp\r\n[ABOUT]\r\nLOGO=about.bmp\r\n"
        "URL=http://neutral.example\r\n");
  EXPECT_EQ(GetInfoUrl(), "http://de.example");
  EXPECT_EQ(GetInfoMainLogo(), "main.bmp");
  EXPECT_EQ(GetInfoLoadingLogo(), "laden.jpg");
  EXPECT_EQ(GetInfoAboutLogo(), "about.bmp");
}

// The files appear from the least to the most preferred, so each step shows the new one taking
// over, while Info.Ini alone gives nothing.
TEST_F(GermanBrandingTest, AboutTextFallsBackToInfoEngNotInfoIni) {
  Write("Info.Ini", "[ABOUT]\r\nINFO1=neutral\r\n");
  EXPECT_EQ(GetInfoAboutText(), "");
  Write("InfoENG.Ini", "[ABOUT]\r\nINFO1=English one\r\nINFO2=English two\r\n");
  EXPECT_EQ(GetInfoAboutText(), "English one\r\nEnglish two");
  Write("InfoDEU.Ini", "[ABOUT]\r\nINFO1=Deutsch\r\n");
  EXPECT_EQ(GetInfoAboutText(), "Deutsch");
}

TEST_F(BrandingTest, WithoutALanguageInfoIniAnswers) {
  ScopedLanguages none(nullptr);
  Write("Info.Ini", "[ABOUT]\r\nURL=http://neutral.example\r\nINFO1=neutral\r\n");
  Write("InfoENG.Ini", "[ABOUT]\r\nINFO1=English\r\n");
  EXPECT_EQ(GetInfoUrl(), "http://neutral.example");
  EXPECT_EQ(GetInfoAboutText(), "neutral");  // the language-neutral file is the current one
}

// A return of 0 is how GetModuleFileNameA reports failure.
DWORD WINAPI NoModuleFileName(HMODULE, LPSTR, DWORD) { return 0; }

TEST(Branding, WithoutTheProgramsPathNothingIsRead) {
  clScopedOverride<decltype(SystemApi.GetModuleFileNameA)> module(SystemApi.GetModuleFileNameA, &NoModuleFileName);
  EXPECT_EQ(GetInfoIniPath("ENG"), "");
  // Not Info.Ini of the Windows or the current folder.
  EXPECT_EQ(InfoIniRead("ENG", "ABOUT", "URL"), "");
  EXPECT_EQ(GetInfoAboutLines("ENG"), "");
}

}  // namespace
