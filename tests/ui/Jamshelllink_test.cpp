// The check-box selection of the shell trees as a list of paths: its states, the edits
// the trees make, and its ini section, read back byte for byte.
#include "ui/Jamshelllink.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/Rawfiletest.h"

namespace {

using Paths = std::vector<std::wstring>;

struct ChangeCounter {
  int changes = 0;
  void Changed(TObject*) { ++changes; }
};

TEST(ShellLink, StatesFollowFolderEntriesAndIgnoreCase) {
  TJamShellLink link(nullptr);
  link.SetSelectionList({L"C:\\Data\\*", L"D:\\*", L"E:\\Photos\\2009\\beach.jpg"});
  struct Case {
    const wchar_t* path;
    bool folder;
    TCheckBoxState state;
  } cases[] = {
      {L"C:\\Data", true, cbChecked},           // its own entry
      {L"c:\\data\\", true, cbChecked},         // another spelling
      {L"C:\\Data\\Sub\\x.txt", false, cbChecked},  // below a ticked folder
      {L"C:\\Database", true, cbUnchecked},     // only shares the beginning of the name
      {L"C:\\", true, cbGrayed},                // something below it is ticked
      {L"D:\\", true, cbChecked},               // a whole drive
      {L"D:\\any\\thing", false, cbChecked},
      {L"E:\\", true, cbGrayed},
      {L"E:\\Photos", true, cbGrayed},
      {L"E:\\Photos\\2009\\BEACH.JPG", false, cbChecked},
      {L"E:\\Photos\\2009\\beach.jpg.bak", false, cbUnchecked},
      {L"E:\\Photos\\2010", true, cbUnchecked},
      {L"F:\\", true, cbUnchecked},
      {L"", true, cbUnchecked},
  };
  for (const Case& c : cases) EXPECT_EQ(link.StateOf(c.path, c.folder), c.state) << std::string(c.path, c.path + wcslen(c.path));
}

TEST(ShellLink, ListRoundTripsExactlyAndTellsOnce) {
  TJamShellLink link(nullptr);
  ChangeCounter counter;
  link.OnChange = TNotifyEvent(&counter, &ChangeCounter::Changed);
  const Paths paths = {L"X:\\Data\\*", L"x:\\data\\file.txt", L"C:\\*", L"C:\\Users\\\u5c71\u7530\\\u65e5\u8a18.txt",
                       L"D:\\\u0e40\u0e2d\u0e01\u0e2a\u0e32\u0e23\\*", L"C:\\*"};
  link.SetSelectionList(paths);
  EXPECT_EQ(link.SelectionList(), paths);
  EXPECT_EQ(link.SelectionCount(), 6);
  EXPECT_EQ(counter.changes, 1);
  // Removal goes by the path, whatever its spelling, duplicates included.
  EXPECT_TRUE(link.RemoveSelection(L"c:\\*"));
  EXPECT_EQ(link.SelectionList(), (Paths{paths[0], paths[1], paths[3], paths[4]}));
  EXPECT_FALSE(link.RemoveSelection(L"C:\\Users\\*"));
  EXPECT_EQ(counter.changes, 2);
  link.ClearSelection();
  link.ClearSelection();
  EXPECT_EQ(link.SelectionCount(), 0);
  EXPECT_EQ(counter.changes, 3);
}

TEST(ShellLink, TickReplacesWhatItCoversAndUntickRemovesIt) {
  TJamShellLink link(nullptr);
  ChangeCounter counter;
  link.AddChangeLink(TNotifyEvent(&counter, &ChangeCounter::Changed));
  link.SetSelectionList({L"C:\\a.txt", L"C:\\Data\\x.txt", L"C:\\Data\\Sub\\*", L"C:\\Other\\*"});
  // The folder's entry takes the place of the first entry it covers.
  link.Tick(L"C:\\Data", true);
  EXPECT_EQ(link.SelectionList(), (Paths{L"C:\\a.txt", L"C:\\Data\\*", L"C:\\Other\\*"}));
  // Inside a ticked folder a tick changes nothing.
  link.Tick(L"C:\\Data\\Sub\\y.txt", false);
  EXPECT_EQ(link.SelectionCount(), 3);
  link.Tick(L"D:\\", true);
  EXPECT_EQ(link.SelectionList().back(), L"D:\\*");
  EXPECT_EQ(link.Untick(L"C:\\Data", true), 1);
  EXPECT_EQ(link.SelectionList(), (Paths{L"C:\\a.txt", L"C:\\Other\\*", L"D:\\*"}));
  EXPECT_EQ(link.Untick(L"C:\\Nothing", true), -1);
  link.BeginUpdate();
  link.InsertEntries(1, {L"C:\\b.txt", L"C:\\c.txt"});
  link.InsertEntries(99, {L"Z:\\*"});
  link.EndUpdate();
  EXPECT_EQ(link.SelectionList(),
            (Paths{L"C:\\a.txt", L"C:\\b.txt", L"C:\\c.txt", L"C:\\Other\\*", L"D:\\*", L"Z:\\*"}));
  // SetSelectionList, Tick, Untick, Untick, and the batch once.
  EXPECT_EQ(counter.changes, 5);
  link.RemoveChangeLink(TNotifyEvent(&counter, &ChangeCounter::Changed));
  link.ClearSelection();
  EXPECT_EQ(counter.changes, 5);
}

TEST(ShellLink, EntriesAndKeys) {
  EXPECT_EQ(SelectionEntry(L"C:\\", true), L"C:\\*");
  EXPECT_EQ(SelectionEntry(L"C:\\Data", true), L"C:\\Data\\*");
  EXPECT_EQ(SelectionEntry(L"C:\\Data\\a.txt", false), L"C:\\Data\\a.txt");
  EXPECT_EQ(SelectionKey(L"c:\\data\\*"), L"C:\\DATA\\");
  EXPECT_EQ(SelectionKey(L"c:\\data", true), L"C:\\DATA\\");
  EXPECT_EQ(SelectionKey(L"c:\\data\\a.txt"), L"C:\\DATA\\A.TXT");
}

// The selection file in a folder of its own under the temp folder.
class ShellLinkIni : public guitest::RawFileTest {
 protected:
  ShellLinkIni() : RawFileTest("FilesBackup.ini") {}
};

TEST_F(ShellLinkIni, SavesOneUtf8KeyPerEntryAndReadsThemBack) {
  TJamShellLink link(nullptr);
  // Japanese and Thai names, a name with "=", a drive, a file.
  const Paths paths = {L"C:\\Users\\\u5c71\u7530\\\u5199\u771f\\*", L"D:\\*",
                       L"C:\\\u0e40\u0e2d\u0e01\u0e2a\u0e32\u0e23\\a=b.txt", L"C:\\Data\\*"};
  link.SetSelectionList(paths);
  ASSERT_TRUE(link.SaveToIni(path_, "Selection"));
  // The bytes as another reader finds them: UTF-8 keys with empty values.
  EXPECT_EQ(ReadRaw(),
            "[Selection]\r\n"
            "C:\\Users\\\xE5\xB1\xB1\xE7\x94\xB0\\\xE5\x86\x99\xE7\x9C\x9F\\*=\r\n"
            "D:\\*=\r\n"
            "C:\\\xE0\xB9\x80\xE0\xB8\xAD\xE0\xB8\x81\xE0\xB8\xAA\xE0\xB8\xB2\xE0\xB8\xA3\\a=b.txt=\r\n"
            "C:\\Data\\*=\r\n");
  TJamShellLink back(nullptr);
  ASSERT_TRUE(back.LoadFromIni(path_, "selection"));
  EXPECT_EQ(back.SelectionList(), paths);
}

TEST_F(ShellLinkIni, SavingErasesTheSectionFirstAndKeepsTheRestOfTheFile) {
  WriteRaw(
      "; kept\r\n[Other]\r\nA=1\r\n[Selection]\r\nOld\\*=\r\nC:\\old.txt=\r\n\r\n[Last]\nB=2\n[selection]\r\n"
      "C:\\second copy\\*=\r\n");
  TJamShellLink link(nullptr);
  ASSERT_TRUE(link.LoadFromIni(path_, "Selection"));
  // The first section of the name counts, as with the system's functions.
  EXPECT_EQ(link.SelectionList(), (Paths{L"Old\\*", L"C:\\old.txt"}));
  link.SetSelectionList({L"E:\\New\\*"});
  ASSERT_TRUE(link.SaveToIni(path_, "Selection"));
  EXPECT_EQ(ReadRaw(), "; kept\r\n[Other]\r\nA=1\r\n[Selection]\r\nE:\\New\\*=\r\n[Last]\nB=2\n");
  // An empty selection leaves an empty section.
  link.ClearSelection();
  ASSERT_TRUE(link.SaveToIni(path_, "Selection"));
  EXPECT_EQ(ReadRaw(), "; kept\r\n[Other]\r\nA=1\r\n[Selection]\r\n[Last]\nB=2\n");
}

TEST_F(ShellLinkIni, AFileWithoutTheSectionGetsItAtTheEnd) {
  WriteRaw("[Other]\r\nA=1");
  TJamShellLink link(nullptr);
  link.SetSelectionList({L"C:\\x.txt"});
  EXPECT_TRUE(link.LoadFromIni(path_, "Selection"));
  EXPECT_EQ(link.SelectionCount(), 0);
  link.SetSelectionList({L"C:\\x.txt"});
  ASSERT_TRUE(link.SaveToIni(path_, "Selection"));
  EXPECT_EQ(ReadRaw(), "[Other]\r\nA=1\r\n[Selection]\r\nC:\\x.txt=\r\n");
  // Lines the system's functions read as keys: blanks around them, comments left out.
  WriteRaw("\xEF\xBB\xBF[Selection]\r\n  C:\\a.txt =\r\n;C:\\comment.txt=\r\nC:\\b.txt=value\r\nC:\\c.txt\r\n");
  ASSERT_TRUE(link.LoadFromIni(path_, "Selection"));
  EXPECT_EQ(link.SelectionList(), (Paths{L"C:\\a.txt", L"C:\\b.txt", L"C:\\c.txt"}));
}

TEST_F(ShellLinkIni, AMissingFileGivesAnEmptySelectionAndAFailedWriteKeepsTheOldFile) {
  TJamShellLink link(nullptr);
  link.SetSelectionList({L"C:\\x.txt"});
  EXPECT_FALSE(link.LoadFromIni(folder_ + "\\missing.ini", "Selection"));
  EXPECT_EQ(link.SelectionCount(), 0);
  // A folder in the way of the new file: the write fails and the old file stays.
  WriteRaw("[Selection]\r\nC:\\keep.txt=\r\n");
  const std::string blocker = path_ + ".new";
  ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
  link.SetSelectionList({L"C:\\other.txt"});
  EXPECT_FALSE(link.SaveToIni(path_, "Selection"));
  RemoveDirectoryA(blocker.c_str());
  EXPECT_EQ(ReadRaw(), "[Selection]\r\nC:\\keep.txt=\r\n");
}

}  // namespace
