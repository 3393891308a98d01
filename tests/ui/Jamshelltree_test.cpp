// The shell tree on a folder tree made for each test: what it lists and when, the
// filter and hidden items, the ticks and how they spread, the selection list it shows
// and makes, and listing again. Input by mouse and keyboard and drag and drop are in
// the desktop tests (tests/ui/shelltree).
#include "ui/Jamshelltree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/Filenamefailure.h"
#include "tests/support/Formtest.h"
#include "tests/support/Removetree.h"
#include "ui/Jamshelllink.h"
#include "ui/Shellfun.h"

namespace {

using Paths = std::vector<std::wstring>;

std::string Narrow(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
  return out;
}

// A folder tree under the temp folder:
//   Alpha\  a1.txt a2.txt Sub\ (s.txt)
//   Beta\   b.txt
//   Empty\ (nothing in it)
//   日本語\ 写真.jpg
//   .dot (hidden by name under Wine)   hidden.txt (hidden attribute)   z.txt
class ShellTreeTest : public guitest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"orvu_shelltree_" + std::to_wstring(GetCurrentProcessId());
    RemoveTree(root_);
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    for (const wchar_t* folder : {L"Alpha", L"Alpha\\Sub", L"Beta", L"Empty", L"\u65e5\u672c\u8a9e"}) {
      ASSERT_TRUE(CreateDirectoryW(P(folder).c_str(), nullptr)) << FileNameFailure(P(folder), GetLastError());
    }
    for (const wchar_t* file : {L"Alpha\\a1.txt", L"Alpha\\a2.txt", L"Alpha\\Sub\\s.txt", L"Beta\\b.txt",
                                L"\u65e5\u672c\u8a9e\\\u5199\u771f.jpg", L".dot", L"hidden.txt", L"z.txt"}) {
      HANDLE h = CreateFileW(P(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE) << FileNameFailure(P(file), GetLastError());
      CloseHandle(h);
    }
    ASSERT_TRUE(SetFileAttributesW(P(L"hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(GetFileAttributesW(P(L"hidden.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(GetFileAttributesW(P(L".dot").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    form->SetBounds(0, 0, 400, 600);
    tree = new TJamShellTree(form);
    tree->SetBounds(0, 0, 380, 560);
    tree->SetParent(form);
  }
  void TearDown() override { RemoveTree(root_); }

  std::wstring P(const std::wstring& relative) const { return relative.empty() ? root_ : root_ + L"\\" + relative; }
  // The texts of a node's children, joined.
  static std::string Children(TTreeNode* node) {
    std::wstring s;
    for (TTreeNode* c = node ? node->GetFirstChild() : nullptr; c; c = c->GetNextSibling()) {
      s += (s.empty() ? L"" : L" ") + c->Text();
    }
    return Narrow(s);
  }
  TTreeNode* Node(const std::wstring& relative) { return tree->FindNode(P(relative), true); }
  // "-", "x" or "/" for each of the given nodes.
  std::string States(std::initializer_list<const wchar_t*> relatives) {
    std::string s;
    for (const wchar_t* r : relatives) {
      TTreeNode* n = Node(r);
      if (!n) return "missing " + Narrow(r);
      s += "-x/"[tree->CheckState(n)];
    }
    return s;
  }
  Paths Relative(const Paths& paths) {
    Paths out;
    for (const std::wstring& p : paths) out.push_back(p.compare(0, root_.size(), root_) == 0 ? p.substr(root_.size()) : p);
    return out;
  }

  std::wstring root_;
  TJamShellTree* tree = nullptr;
};

TEST_F(ShellTreeTest, RootsAtMyComputerWithItsDrivesAndListsNothingBelowThem) {
  tree->SetRoot(SF_DRIVES);
  EXPECT_EQ(tree->RootFolder(), SF_DRIVES);
  TTreeNode* computer = tree->GetFirstNode();
  ASSERT_NE(computer, nullptr);
  EXPECT_EQ(computer->GetNextSibling(), nullptr);
  EXPECT_TRUE(computer->Expanded());
  EXPECT_EQ(tree->PathOf(computer), L"");
  EXPECT_EQ(computer->Text(), ShellDisplayName(ShellSpecialFolderIdList(CSIDL_DRIVES)));
  // Its children are the drives, each as its root path, none of them listed yet.
  int drives = 0;
  bool sawC = false;
  for (TTreeNode* d = computer->GetFirstChild(); d; d = d->GetNextSibling()) {
    const std::wstring path = tree->PathOf(d);
    ASSERT_EQ(path.size(), 3u) << Narrow(d->Text());
    EXPECT_EQ(path.substr(1), L":\\");
    EXPECT_NE(d->Text().find(path.substr(0, 2)), std::wstring::npos) << Narrow(d->Text());
    EXPECT_EQ(d->GetFirstChild(), nullptr);
    EXPECT_TRUE(d->HasChildren());
    EXPECT_TRUE(tree->IsFolder(d));
    sawC = sawC || path == L"C:\\";
    ++drives;
  }
  EXPECT_TRUE(sawC);
  EXPECT_EQ(tree->Count(), 1 + drives);
  // Without "file-system items only" the Control Panel shows beside the drives.
  tree->SetFileSystemOnly(false);
  int withoutPath = 0;
  for (TTreeNode* d = computer->GetFirstChild(); d; d = d->GetNextSibling()) withoutPath += tree->PathOf(d).empty();
  EXPECT_GE(withoutPath, 1);
  tree->SetFileSystemOnly(true);
  EXPECT_EQ(tree->Count(), 1 + drives);
  // Rooted at the Control Panel with file-system items only, and at nothing: empty.
  tree->SetRoot(SF_CONTROLS);
  EXPECT_EQ(tree->RootFolder(), SF_CONTROLS);
  EXPECT_EQ(tree->Count(), 0);
  tree->SetRoot(SF_DRIVES);
  EXPECT_EQ(tree->Count(), 1 + drives);
  tree->SetRoot(SF_NONE);
  EXPECT_EQ(tree->RootFolder(), SF_NONE);
  EXPECT_EQ(tree->Count(), 0);
}

TEST_F(ShellTreeTest, RootsAtAFolderAndListsEachFolderWhenItOpens) {
  EXPECT_FALSE(tree->SetRootPath(P(L"z.txt")));
  EXPECT_EQ(tree->Count(), 0);
  EXPECT_FALSE(tree->SetRootPath(P(L"missing")));
  ASSERT_TRUE(tree->SetRootPath(root_ + L"\\"));
  EXPECT_EQ(tree->RootFolder(), SF_PATH);
  EXPECT_EQ(tree->RootPath(), root_);
  TTreeNode* top = tree->GetFirstNode();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(tree->PathOf(top), root_);
  // Folders only, in name order; hidden ones and files left out by default.
  EXPECT_EQ(Children(top), "Alpha Beta Empty \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
  EXPECT_EQ(tree->Count(), 5);
  tree->SetShowFiles(true);
  EXPECT_EQ(Children(top), "Alpha Beta Empty \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E z.txt");
  // Nothing below the top level is listed until it opens.
  TTreeNode* alpha = top->GetFirstChild();
  EXPECT_EQ(alpha->GetFirstChild(), nullptr);
  EXPECT_TRUE(alpha->HasChildren());
  EXPECT_EQ(tree->Count(), 6);
  alpha->Expand();
  EXPECT_TRUE(alpha->Expanded());
  EXPECT_EQ(Children(alpha), "Sub a1.txt a2.txt");
  EXPECT_EQ(tree->PathOf(alpha->GetFirstChild()), P(L"Alpha\\Sub"));
  EXPECT_FALSE(tree->IsFolder(alpha->GetFirstChild()->GetNextSibling()));
  // An empty folder does not open and loses its button.
  TTreeNode* empty = tree->FindNode(P(L"Empty"), false);
  ASSERT_NE(empty, nullptr);
  empty->Expand();
  EXPECT_FALSE(empty->Expanded());
  EXPECT_FALSE(empty->HasChildren());
  // A path is found by opening the folders on its way, or not when they are closed.
  EXPECT_EQ(tree->FindNode(P(L"Beta\\b.txt"), false), nullptr);
  TTreeNode* b = tree->FindNode(P(L"beta\\B.TXT"), true);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Text(), L"b.txt");
  EXPECT_EQ(tree->FindNode(P(L"Beta\\none.txt"), true), nullptr);
}

TEST_F(ShellTreeTest, HiddenItemsShowOnlyWhenAskedAndOpenFoldersStayOpen) {
  tree->SetShowFiles(true);
  ASSERT_TRUE(tree->SetRootPath(root_));
  TTreeNode* top = tree->GetFirstNode();
  Node(L"Alpha\\Sub")->Expand();
  EXPECT_EQ(Children(top), "Alpha Beta Empty \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E z.txt");
  tree->SetShowHidden(true);
  EXPECT_EQ(Children(top), "Alpha Beta Empty \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E .dot hidden.txt z.txt");
  EXPECT_TRUE(tree->FindNode(P(L"Alpha\\Sub"), false)->Expanded());
  EXPECT_EQ(Children(tree->FindNode(P(L"Alpha\\Sub"), false)), "s.txt");
  tree->SetShowHidden(false);
  EXPECT_EQ(Children(top), "Alpha Beta Empty \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E z.txt");
  // A hidden folder and what is in it.
  ASSERT_TRUE(SetFileAttributesW(P(L"Beta").c_str(), FILE_ATTRIBUTE_HIDDEN));
  tree->Refresh();
  EXPECT_EQ(Children(top), "Alpha Empty \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E z.txt");
  EXPECT_EQ(tree->FindNode(P(L"Beta\\b.txt"), true), nullptr);
}

struct FilterLog {
  Paths asked;
  std::wstring refuse;
  bool Accept(const std::wstring& path) {
    asked.push_back(path);
    return refuse.empty() || path.find(refuse) == std::wstring::npos;
  }
};

TEST_F(ShellTreeTest, TheFilterHidesWhatItRefusesAndIsAskedWithFullPaths) {
  FilterLog filter;
  filter.refuse = L"Beta";
  tree->SetShowFiles(true);
  tree->SetItemFilter(TShellItemFilter(&filter, &FilterLog::Accept));
  ASSERT_TRUE(tree->SetRootPath(root_));
  // The root itself is not asked; each child is, with its full path (and nothing else
  // outside the root).
  Paths top;
  for (const std::wstring& p : Relative(filter.asked)) {
    ASSERT_EQ(p[0], L'\\') << Narrow(p);
    if (p.find(L'\\', 1) == std::wstring::npos) top.push_back(p);
  }
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (Paths{L"\\Alpha", L"\\Beta", L"\\Empty", L"\\z.txt", L"\\\u65e5\u672c\u8a9e"}));
  EXPECT_EQ(Children(tree->GetFirstNode()), "Alpha Empty \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E z.txt");
  EXPECT_EQ(tree->FindNode(P(L"Beta"), true), nullptr);
  // Files too, and a folder whose only items are refused has no button.
  filter.refuse = L"\u5199\u771f";
  tree->Refresh();
  EXPECT_EQ(Children(tree->GetFirstNode()), "Alpha Beta Empty \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E z.txt");
  TTreeNode* japanese = Node(L"\u65e5\u672c\u8a9e");
  japanese->Expand();
  EXPECT_EQ(japanese->GetFirstChild(), nullptr);
  EXPECT_FALSE(japanese->HasChildren());
  // At My Computer the drives are asked by their root paths.
  filter.asked.clear();
  filter.refuse = L"Z:\\";
  tree->SetRoot(SF_DRIVES);
  bool askedC = false;
  for (const std::wstring& p : filter.asked) askedC = askedC || p == L"C:\\";
  EXPECT_TRUE(askedC);
  EXPECT_EQ(tree->FindNode(L"Z:\\", false), nullptr);
  EXPECT_NE(tree->FindNode(L"C:\\", false), nullptr);
}

TEST_F(ShellTreeTest, TicksSpreadDownAndUpWithTheThirdStateBetween) {
  auto* link = new TJamShellLink(form);
  tree->SetShellLink(link);
  tree->SetCheckBoxes(true);
  tree->SetShowFiles(true);
  ASSERT_TRUE(tree->SetRootPath(root_));
  EXPECT_EQ(States({L"", L"Alpha", L"Beta"}), "---");
  // A ticked folder ticks what is below it, listed now or later.
  tree->SetChecked(Node(L"Alpha"), true);
  EXPECT_EQ(Relative(link->SelectionList()), (Paths{L"\\Alpha\\*"}));
  EXPECT_EQ(States({L"", L"Alpha", L"Alpha\\a1.txt", L"Alpha\\Sub", L"Alpha\\Sub\\s.txt", L"Beta"}), "/xxxx-");
  // Unticking one item inside it leaves the rest ticked, one entry each, where the
  // folder's entry was.
  link->InsertEntries(0, {L"Q:\\first.txt"});
  tree->SetChecked(Node(L"Alpha\\Sub\\s.txt"), false);
  EXPECT_EQ(Relative(link->SelectionList()), (Paths{L"Q:\\first.txt", L"\\Alpha\\a1.txt", L"\\Alpha\\a2.txt"}));
  EXPECT_EQ(States({L"", L"Alpha", L"Alpha\\a1.txt", L"Alpha\\Sub", L"Alpha\\Sub\\s.txt"}), "//x--");
  // Ticking the last unticked child ticks the folder, and up.
  tree->SetChecked(Node(L"Alpha\\Sub\\s.txt"), true);
  EXPECT_EQ(Relative(link->SelectionList()), (Paths{L"Q:\\first.txt", L"\\Alpha\\*"}));
  EXPECT_EQ(States({L"Alpha", L"Alpha\\Sub"}), "xx");
  // A partly ticked folder becomes ticked as a whole; unticking it takes everything.
  tree->SetChecked(Node(L"Alpha\\a2.txt"), false);
  EXPECT_EQ(States({L"Alpha"}), "/");
  tree->SetChecked(Node(L"Alpha"), true);
  EXPECT_EQ(Relative(link->SelectionList()), (Paths{L"Q:\\first.txt", L"\\Alpha\\*"}));
  tree->SetChecked(Node(L"Alpha"), false);
  EXPECT_EQ(Relative(link->SelectionList()), (Paths{L"Q:\\first.txt"}));
  EXPECT_EQ(States({L"", L"Alpha", L"Alpha\\Sub\\s.txt"}), "---");
  // The top folder holds hidden items the tree does not show: ticking every child it
  // shows does not tick it, so the hidden ones stay out of the selection.
  link->ClearSelection();
  for (const wchar_t* child : {L"Alpha", L"Beta", L"Empty", L"\u65e5\u672c\u8a9e", L"z.txt"}) {
    tree->SetChecked(Node(child), true);
  }
  EXPECT_EQ(link->SelectionCount(), 5);
  EXPECT_EQ(States({L""}), "/");
  // Shown, they are ticked last and the folder with them.
  tree->SetShowHidden(true);
  EXPECT_EQ(States({L"", L".dot", L"hidden.txt"}), "/--");
  tree->SetChecked(Node(L".dot"), true);
  tree->SetChecked(Node(L"hidden.txt"), true);
  EXPECT_EQ(Relative(link->SelectionList()), (Paths{L"\\*"}));
  EXPECT_EQ(States({L"", L"Beta\\b.txt"}), "xx");
}

TEST_F(ShellTreeTest, ShowsASelectionListGivenFromOutsideAndGivesItBackUnchanged) {
  auto* link = new TJamShellLink(form);
  const Paths given = {P(L"Alpha\\Sub\\s.txt"), P(L"beta\\*"), L"Z:\\*", P(L"\u65e5\u672c\u8a9e\\\u5199\u771f.jpg")};
  link->SetSelectionList(given);
  tree->SetShellLink(link);
  tree->SetCheckBoxes(true);
  tree->SetShowFiles(true);
  ASSERT_TRUE(tree->SetRootPath(root_));
  EXPECT_EQ(States({L"", L"Alpha", L"Alpha\\Sub", L"Alpha\\Sub\\s.txt", L"Alpha\\a1.txt", L"Beta", L"Beta\\b.txt",
                    L"Empty", L"\u65e5\u672c\u8a9e", L"\u65e5\u672c\u8a9e\\\u5199\u771f.jpg"}),
            "///x-xx-/x");
  EXPECT_EQ(link->SelectionList(), given);
  // At My Computer a ticked drive shows ticked, the drive of the folder (C:) and My
  // Computer the third state.
  tree->SetRoot(SF_DRIVES);
  EXPECT_EQ(tree->CheckState(tree->FindNode(L"Z:\\", false)), cbChecked);
  EXPECT_EQ(tree->CheckState(tree->FindNode(L"C:\\", false)), cbGrayed);
  EXPECT_EQ(tree->CheckState(tree->GetFirstNode()), cbGrayed);
  // A change of the list from outside shows at once.
  link->ClearSelection();
  EXPECT_EQ(tree->CheckState(tree->FindNode(L"Z:\\", false)), cbUnchecked);
  EXPECT_EQ(tree->CheckState(tree->GetFirstNode()), cbUnchecked);
  // Ticking My Computer ticks every drive, each as "X:\*".
  tree->SetChecked(tree->GetFirstNode(), true);
  EXPECT_EQ(tree->CheckState(tree->GetFirstNode()), cbChecked);
  int drives = 0;
  for (TTreeNode* d = tree->GetFirstNode()->GetFirstChild(); d; d = d->GetNextSibling()) {
    EXPECT_EQ(link->SelectionList()[drives], tree->PathOf(d) + L"*");
    ++drives;
  }
  EXPECT_EQ(link->SelectionCount(), drives);
  tree->SetChecked(tree->GetFirstNode(), false);
  EXPECT_EQ(link->SelectionCount(), 0);
}

TEST_F(ShellTreeTest, WithoutALinkTheTreeKeepsItsOwnSelectionAndShowsStatesOnlyWithBoxes) {
  tree->SetShowFiles(true);
  ASSERT_TRUE(tree->SetRootPath(root_));
  tree->SetChecked(Node(L"Beta"), true);
  EXPECT_EQ(Relative(tree->Selection()->SelectionList()), (Paths{L"\\Beta\\*"}));
  EXPECT_EQ(States({L"", L"Alpha", L"Beta"}), "/-x");
  // No boxes: no state image list, so no room for them.
  EXPECT_EQ(SendMessageW(tree->Handle(), TVM_GETIMAGELIST, TVSIL_STATE, 0), 0);
  tree->SetCheckBoxes(true);
  EXPECT_NE(SendMessageW(tree->Handle(), TVM_GETIMAGELIST, TVSIL_STATE, 0), 0);
  // Every node with a path keeps the place for its box.
  EXPECT_EQ(Node(L"Beta")->StateIndex(), 1);
  EXPECT_EQ(Node(L"z.txt")->StateIndex(), 1);
  // A link set later shows its own selection; when it goes, the tree's own is back.
  auto* link = new TJamShellLink(form);
  link->SetSelectionList({P(L"Alpha\\*")});
  tree->SetShellLink(link);
  EXPECT_EQ(States({L"Alpha", L"Beta"}), "x-");
  delete link;
  EXPECT_EQ(tree->ShellLink(), nullptr);
  EXPECT_EQ(States({L"Alpha", L"Beta"}), "-x");
}

TEST_F(ShellTreeTest, RefreshShowsNewAndGoneItemsAndKeepsTheRest) {
  tree->SetShowFiles(true);
  tree->SetCheckBoxes(true);
  ASSERT_TRUE(tree->SetRootPath(root_));
  TTreeNode* alpha = Node(L"Alpha");
  alpha->Expand();
  TTreeNode* sub = Node(L"Alpha\\Sub");
  sub->Expand();
  tree->SetSelected(Node(L"Alpha\\a2.txt"));
  HANDLE h = CreateFileW(P(L"Alpha\\a15.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  ASSERT_TRUE(DeleteFileW(P(L"Alpha\\a1.txt").c_str()));
  ASSERT_TRUE(CreateDirectoryW(P(L"Empty\\New").c_str(), nullptr));
  tree->Refresh();
  // The same node objects, still open, with the new item in its place.
  EXPECT_EQ(Node(L"Alpha"), alpha);
  EXPECT_EQ(Node(L"Alpha\\Sub"), sub);
  EXPECT_TRUE(alpha->Expanded());
  EXPECT_TRUE(sub->Expanded());
  EXPECT_EQ(Children(alpha), "Sub a15.txt a2.txt");
  EXPECT_EQ(tree->Selected(), Node(L"Alpha\\a2.txt"));
  // A folder that was empty and unlisted gets its button.
  TTreeNode* empty = Node(L"Empty");
  EXPECT_TRUE(empty->HasChildren());
  empty->Expand();
  EXPECT_EQ(Children(empty), "New");
  // One node alone.
  ASSERT_TRUE(DeleteFileW(P(L"Alpha\\Sub\\s.txt").c_str()));
  tree->RefreshNode(sub);
  EXPECT_EQ(sub->GetFirstChild(), nullptr);
  EXPECT_FALSE(sub->HasChildren());
}

TEST(ShellDropEffect, FollowsTheShellsRule) {
  const DWORD both = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  struct Case {
    Paths sources;
    const wchar_t* folder;
    DWORD keys, allowed, effect;
  } cases[] = {
      {{L"K:\\src\\a.txt"}, L"L:\\dst", 0, both, DROPEFFECT_COPY},            // another drive: copy
      {{L"K:\\src\\a.txt"}, L"k:\\other", 0, both, DROPEFFECT_MOVE},          // the same drive: move
      {{L"K:\\src\\a.txt"}, L"K:\\", 0, both, DROPEFFECT_MOVE},
      {{L"K:\\src\\a.txt"}, L"L:\\dst", MK_SHIFT, both, DROPEFFECT_MOVE},     // Shift moves
      {{L"K:\\src\\a.txt"}, L"K:\\other", MK_CONTROL, both, DROPEFFECT_COPY}, // Ctrl copies
      {{L"K:\\src\\a.txt"}, L"K:\\other", 0, DROPEFFECT_COPY, DROPEFFECT_COPY},  // what the source allows
      {{L"K:\\src\\a.txt"}, L"L:\\dst", 0, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
      {{L"K:\\src\\a.txt"}, L"L:\\dst", 0, DROPEFFECT_LINK, DROPEFFECT_NONE},
      {{L"K:\\src\\a.txt", L"L:\\x.txt"}, L"L:\\dst", 0, both, DROPEFFECT_COPY},  // not all on its drive
      {{L"K:\\src\\a.txt"}, L"K:\\src", 0, both, DROPEFFECT_NONE},             // where it already is
      {{L"K:\\src\\a.txt"}, L"K:\\SRC\\", MK_CONTROL, both, DROPEFFECT_NONE},
      {{L"K:\\src"}, L"K:\\src", 0, both, DROPEFFECT_NONE},                    // onto itself
      {{L"K:\\src"}, L"K:\\src\\deeper", 0, both, DROPEFFECT_NONE},            // into itself
      {{L"K:\\src"}, L"K:\\src2", 0, both, DROPEFFECT_MOVE},                   // only a like name
      {{L"K:\\"}, L"L:\\dst", 0, both, DROPEFFECT_NONE},                        // a drive
      {{L"\\\\server\\share\\a.txt"}, L"\\\\server\\share\\dst", 0, both, DROPEFFECT_MOVE},
      {{L"\\\\server\\share\\a.txt"}, L"\\\\server\\other\\dst", 0, both, DROPEFFECT_COPY},
      {{}, L"L:\\dst", 0, both, DROPEFFECT_NONE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellDropEffect(c.sources, c.folder, c.keys, c.allowed), c.effect)
        << (c.sources.empty() ? "" : Narrow(c.sources[0])) << " -> " << Narrow(c.folder) << " keys " << c.keys;
  }
}

}  // namespace
