/*
 * Tests the tree of drive roots, folders and files that the backup builds from paths. Lookups walk
 * a path of given length from a root list and create the missing nodes, while ItemPath goes the
 * other way and rebuilds the text from a node and its owners. The root list decides which family
 * of node classes the tree consists of, and only the Win family carries file times. All tests but
 * the last work in memory; that one reads real files on a test drive.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "main/backup/Clwinfolder.h"
#include "main/backup/Foldermodelutil.h"
#include "tests/backup/Backuptestsupport.h"

namespace {

// Turns a null path into visible text, since a std::wstring must not be built from a null pointer
// and a failed comparison should stay readable.
std::wstring PathOf(clOrvuFolderItem* node) {
  const wchar_t* path = ItemPath(node);
  return path ? path : L"<null>";
}

// Makes a directory listing record. The six time halves all differ, so a swapped field or half
// shows up in a test. The name must fit cFileName with its NUL.
WIN32_FIND_DATAW Record(const wchar_t* name, uint64_t size) {
  WIN32_FIND_DATAW record = {};
  wcscpy(record.cFileName, name);
  record.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  record.nFileSizeLow = static_cast<DWORD>(size);
  record.ftCreationTime = {1, 2};
  record.ftLastAccessTime = {3, 4};
  record.ftLastWriteTime = {5, 6};
  return record;
}

}  // namespace

TEST(FolderModel, DriveRootIsMadeOnceAndBuildsItsLetter) {
  clWinRootFolderList list;
  clOrvuFolder* root = FindOrCreateFolderByPath(&list, L"C:", 2);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->IsRoot());
  EXPECT_EQ(FindOrCreateFolderByPath(&list, L"C:", 2), root);
  EXPECT_EQ(list.Count(), 1);
  // With length 3 the backslash counts and an empty component follows it, which is refused; only
  // the bare C: names the root.
  EXPECT_EQ(FindOrCreateFolderByPath(&list, L"C:\\", 3), nullptr);
  EXPECT_EQ(PathOf(root), L"C:");
  EXPECT_STREQ(ItemSearchPattern(root), L"C:\\*");
  // A root has a letter in place of a name, so it refuses one and its path comes from the letter
  // alone.
  EXPECT_FALSE(root->SetItemName(L"name", 0));
  EXPECT_EQ(root->GetItemName(), nullptr);
  // Letters are compared exactly: "c" is a root of its own.
  EXPECT_NE(FindOrAddRoot(&list, 'c'), root);
  EXPECT_EQ(FindOrAddRoot(&list, 0), nullptr);
}

TEST(FolderModel, PathLookupsIgnoreAsciiCaseAndKeepFoldersApartFromFiles) {
  clWinRootFolderList list;
  // The walk also creates the folder Docs on its way to A.
  clOrvuFolder* a = FindOrCreateFolderByPath(&list, L"C:\\Docs\\A", 9);
  ASSERT_NE(a, nullptr);
  // A match in other letter case returns the existing node, which keeps the spelling it was
  // created with.
  EXPECT_EQ(FindOrCreateFolderByPath(&list, L"C:\\DOCS\\a", 9), a);
  EXPECT_EQ(PathOf(a), L"C:\\Docs\\A");
  // A file never matches a folder of the same name, so this adds a second child named Docs under
  // the root.
  clOrvuFolderFile* file = FindOrCreateFileByPath(&list, L"C:\\Docs", 7);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->IsFile());
  clOrvuFolder* docs = FindOrCreateFolderByPath(&list, L"C:\\Docs", 7);
  EXPECT_EQ(docs->Count(), 1);  // the folder A
  EXPECT_EQ(FindOrAddRoot(&list, 'C')->Count(), 2);  // the folder Docs and the file Docs
  // Only A-Z fold: other letters compare exactly.
  EXPECT_TRUE(SameItemName(L"Abc", L"aBC", 3));
  // These are the small and capital forms of one umlaut letter, which count as different names.
  EXPECT_FALSE(SameItemName(L"\u00e4", L"\u00c4", 1));
  EXPECT_NE(FindOrCreateFolderByPath(&list, L"C:\\\u00e4", 4), FindOrCreateFolderByPath(&list, L"C:\\\u00c4", 4));
}

TEST(FolderModel, PathWalksRespectTheGivenLength) {
  clWinRootFolderList list;
  // The selection item "C:\Data\Sub\*" is walked without its last two characters.
  const wchar_t* item = L"C:\\Data\\Sub\\*";
  // The item has 13 characters, so 11 are walked and the walk ends after Sub. The text need not
  // end where the length does.
  clOrvuFolder* sub = FindOrCreateFolderByPath(&list, item, static_cast<int>(wcslen(item)) - 2);
  EXPECT_EQ(PathOf(sub), L"C:\\Data\\Sub");
  // A trailing backslash leaves an empty last component.
  EXPECT_EQ(FindOrCreateFolderByPath(&list, L"C:\\Data\\", 8), nullptr);
  EXPECT_EQ(FindOrCreateFileByPath(&list, L"C:\\", 3), nullptr);
  // A path must start with a letter and a colon.
  EXPECT_EQ(FindOrCreateFolderByPath(&list, L"CD\\x", 4), nullptr);
  EXPECT_EQ(FindOrCreateFolderByPath(&list, nullptr, 4), nullptr);
  clOrvuFolderFile* file = FindOrCreateFileByPath(&list, L"C:\\Data\\Sub\\f.txt", 17);
  EXPECT_EQ(PathOf(file), L"C:\\Data\\Sub\\f.txt");
  // The file is attached to the folder node made earlier, not to a second Sub.
  EXPECT_EQ(file->Owner(), sub);
}

// A path must fit in 1024 characters including its NUL, so 1023 is the longest. The test builds
// the chain by hand to land exactly on that limit.
TEST(FolderModel, PathsOfAThousandTwentyFourCharactersAreRefused) {
  clWinRootFolderList list;
  clOrvuFolder* folder = FindOrAddRoot(&list, 'C');
  // "C:" + 101 components of "\" and 9 letters + "\abcdefgh" = 1021 characters.
  for (int i = 0; i < 101; ++i) folder = FindOrAddFolderChild(folder, L"abcdefghi", 9);
  folder = FindOrAddFolderChild(folder, L"abcdefgh", 8);
  ASSERT_NE(ItemPath(folder), nullptr);
  EXPECT_EQ(wcslen(ItemPath(folder)), 1021u);
  // The pattern adds a backslash and a star to the 1021 characters of the folder, which just fits.
  EXPECT_EQ(wcslen(ItemSearchPattern(folder)), 1023u);
  clOrvuFolderFile* fits = FindOrAddFileChild(folder, L"x", 1);  // 1023, 1024 with the NUL
  ASSERT_NE(ItemPath(fits), nullptr);
  EXPECT_EQ(wcslen(ItemPath(fits)), 1023u);
  // Backslash and two letters bring the path to 1024 characters, leaving no room for the NUL.
  clOrvuFolderFile* tooLong = FindOrAddFileChild(folder, L"xy", 2);
  EXPECT_EQ(ItemPath(tooLong), nullptr);
  EXPECT_EQ(ItemSearchPattern(FindOrAddFolderChild(folder, L"xy", 2)), nullptr);
}

TEST(FolderModel, NodeWithoutRootOrNameHasNoPath) {
  // Has a name but no owner, so no drive letter can be reached from it.
  clWinFolder loose;
  loose.SetItemName(L"loose", 0);
  EXPECT_EQ(ItemPath(&loose), nullptr);
  clWinRootFolderList list;
  clOrvuRootFolder* root = FindOrAddRoot(&list, 'D');
  // NewFolder links the node nowhere, so the test owns it. It is declared after the list and
  // therefore destroyed first, while its owner still exists.
  std::unique_ptr<clOrvuFolder> unnamed(root->NewFolder());
  // Only the upward link is set. That is enough for a path once the node has a name, although the
  // root does not list it as a child.
  unnamed->SetOwner(root);
  EXPECT_EQ(ItemPath(unnamed.get()), nullptr);
  EXPECT_FALSE(unnamed->SetItemName(L"", 0));
  EXPECT_FALSE(unnamed->SetItemName(nullptr, 3));
  EXPECT_TRUE(unnamed->SetItemName(L"abcdef", 3));
  EXPECT_EQ(PathOf(unnamed.get()), L"D:\\abc");
  EXPECT_EQ(ItemPath(nullptr), nullptr);
}

// A node made from a listing record has its owner set at once but joins the owner's children only
// through InsertAfter. Until then it can give its path while the folder still counts 0 children.
TEST(FolderModel, ListingRecordsMakeUnlinkedChildrenThatKnowTheirPath) {
  clWinRootFolderList list;
  clOrvuFolder* data = FindOrCreateFolderByPath(&list, L"E:\\Data", 7);
  // The size needs both halves of the record: high 1 and low 0x23456789.
  clOrvuFolderFile* file = NewFileFromFindData(data, Record(L"big.bin", 0x123456789ull));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(PathOf(file), L"E:\\Data\\big.bin");
  EXPECT_EQ(data->Count(), 0);
  EXPECT_EQ(file->Size, 0x123456789ull);
  auto* winFile = dynamic_cast<clWinFolderFile*>(file);
  ASSERT_NE(winFile, nullptr);
  EXPECT_EQ(winFile->LastWriteTime.dwLowDateTime, 5u);
  EXPECT_EQ(winFile->CreationTime.dwHighDateTime, 2u);
  // A null predecessor puts the node first, so Sub, inserted after it, gets index 1.
  data->InsertAfter(file, nullptr);
  clOrvuFolder* sub = NewFolderFromFindData(data, Record(L"Sub", 0));
  EXPECT_EQ(PathOf(sub), L"E:\\Data\\Sub");
  data->InsertAfter(sub, file);
  EXPECT_EQ(data->IndexOf(sub), 1);
  EXPECT_EQ(NewFileFromFindData(data, Record(L"", 1)), nullptr);
}

// The family is passed down by the nodes: a list makes its kind of root, and roots and folders
// make children of their own kind. Code that casts a node to a Win class relies on this.
TEST(FolderModel, FactoriesMakeTheVariantOfTheirFamily) {
  clOrvuRootFolderList plain;
  clWinRootFolderList win;
  clOrvuRootFolder* plainRoot = FindOrAddRoot(&plain, 'C');
  clOrvuRootFolder* winRoot = FindOrAddRoot(&win, 'C');
  EXPECT_EQ(dynamic_cast<clWinRootFolder*>(plainRoot), nullptr);
  EXPECT_NE(dynamic_cast<clWinRootFolder*>(winRoot), nullptr);
  clOrvuFolder* plainFolder = FindOrAddFolderChild(plainRoot, L"a", 1);
  clOrvuFolder* winFolder = FindOrAddFolderChild(winRoot, L"a", 1);
  EXPECT_EQ(dynamic_cast<clWinFolder*>(plainFolder), nullptr);
  EXPECT_NE(dynamic_cast<clWinFolder*>(winFolder), nullptr);
  EXPECT_EQ(dynamic_cast<clWinFolderFile*>(FindOrAddFileChild(plainFolder, L"f", 1)), nullptr);
  EXPECT_NE(dynamic_cast<clWinFolderFile*>(FindOrAddFileChild(winFolder, L"f", 1)), nullptr);
  EXPECT_NE(dynamic_cast<clWinFolderFile*>(FindOrAddFileChild(winRoot, L"f", 1)), nullptr);
}

TEST(FolderModel, AddFileByPathReadsSizeAndTimesAndKeepsALockedFileWithSizeZero) {
  char letter = TestDrive(0);
  ASSERT_NE(letter, 0);
  EmptyDrive(letter);
  std::wstring path = DriveRoot(letter) + L"info.txt";
  ASSERT_TRUE(WriteBytes(path, "twelve bytes"));
  // Moves the time back by one day, so that the time of writing the file cannot pass for the one
  // that was set.
  FILETIME when = AddSeconds(LastWriteTime(path), -86400);
  ASSERT_TRUE(SetLastWriteTime(path, when));
  clWinRootFolderList list;
  // The static_cast holds because a clWinRootFolderList yields clWinFolderFile nodes.
  auto* file = static_cast<clWinFolderFile*>(AddFileByPath(&list, path.c_str(), static_cast<int>(path.size())));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size, 12u);
  EXPECT_EQ(CompareFileTime(&file->LastWriteTime, &when), 0);

  std::wstring lockedPath = DriveRoot(letter) + L"locked.txt";
  ASSERT_TRUE(WriteBytes(lockedPath, "locked"));
  // While this handle is open the file's data cannot be read. The node is added all the same, with
  // zero size and times, so the file is not lost from the selection.
  clFileHolder holder(lockedPath);
  ASSERT_TRUE(holder.Holding);
  auto* locked = static_cast<clWinFolderFile*>(AddFileByPath(&list, lockedPath.c_str(), static_cast<int>(lockedPath.size())));
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(locked->Size, 0u);
  EXPECT_EQ(locked->LastWriteTime.dwLowDateTime | locked->LastWriteTime.dwHighDateTime, 0u);
  holder.Release();

  // A file that another program reads and lets others read is read as the copy reads it.
  std::wstring readPath = DriveRoot(letter) + L"being read.txt";
  ASSERT_TRUE(WriteBytes(readPath, "being read"));
  ASSERT_TRUE(SetFileAttributesW(readPath.c_str(), FILE_ATTRIBUTE_HIDDEN));
  // This holder allows shared reading, so size and attributes must be found; only a file closed to
  // readers falls back to zero.
  clFileHolder reader(readPath, FILE_SHARE_READ);
  ASSERT_TRUE(reader.Holding);
  auto* read = static_cast<clWinFolderFile*>(AddFileByPath(&list, readPath.c_str(), static_cast<int>(readPath.size())));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Size, 10u);
  EXPECT_EQ(read->Attributes & FILE_ATTRIBUTE_HIDDEN, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
}
