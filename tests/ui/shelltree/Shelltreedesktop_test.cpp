// The shell tree under a real mouse and keyboard, with two drive letters and a trash of
// its own (with-drives.sh: ORVU_DRIVES, folders under ORVU_DRIVE_WORK): ticking by
// clicks and Space, OLE drag and drop between two trees through the real DoDragDrop and
// IDropTarget path (a copy to another drive, a move on the same drive, the shell's
// question for a name already there), and the shell's own context menu. What reached
// the disk is read through the Linux folders behind the drive letters.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Guitest.h"
#include "tests/support/Removetree.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Jamshelllink.h"
#include "ui/Jamshelltree.h"

namespace {

using guitest::MoveTo;
using guitest::Pump;
using guitest::PumpUntil;

std::wstring Env(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
  return n > 0 && n < MAX_PATH ? value : L"";
}

std::string ReadAll(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "<missing>";
  std::string data(1 << 16, '\0');
  DWORD got = 0;
  ReadFile(f, &data[0], static_cast<DWORD>(data.size()), &got, nullptr);
  CloseHandle(f);
  data.resize(got);
  return data;
}

bool WriteAll(const std::wstring& path, const std::string& data) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(f);
  return written == data.size();
}

struct WindowSearch {
  const wchar_t* windowClass;
  HWND found;
};

BOOL CALLBACK MatchOwnWindow(HWND w, LPARAM lp) {
  auto* search = reinterpret_cast<WindowSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || wcscmp(cls, search->windowClass) != 0) return TRUE;
  search->found = w;
  return FALSE;
}

// A visible top-level window of this process of a window class (a dialog "#32770", a
// menu "#32768").
HWND FindOwnWindow(const wchar_t* windowClass) {
  WindowSearch search = {windowClass, nullptr};
  EnumWindows(&MatchOwnWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits on a helper thread (the test's own thread is busy in a modal loop meanwhile).
HWND WaitForOwnWindow(const wchar_t* windowClass, DWORD ms) {
  for (DWORD waited = 0; waited < ms; waited += 50) {
    if (HWND w = FindOwnWindow(windowClass)) return w;
    Sleep(50);
  }
  return nullptr;
}

std::wstring TextOf(HWND w) {
  wchar_t text[512] = {};
  GetWindowTextW(w, text, 512);
  return text;
}

class ShellTreeDesktop : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::wstring& folder : {OnK(L"src"), OnK(L"other"), OnL(L"dst")}) RemoveTree(folder);
  }
  void SetUp() override {
    const std::wstring drives = Env(L"ORVU_DRIVES");
    const std::wstring work = Env(L"ORVU_DRIVE_WORK");
    ASSERT_GE(drives.size(), 2u) << "run under tests/backup/with-drives.sh, which gives two drive letters";
    k_ = static_cast<wchar_t>(towupper(drives[0]));
    l_ = static_cast<wchar_t>(towupper(drives[1]));
    // The Linux folders behind the letters, through Wine's drive Z: (the Linux root).
    linux_ = L"Z:" + work;
    for (wchar_t& c : linux_) c = c == L'/' ? L'\\' : c;
    for (const std::wstring& folder : {OnK(L"src"), OnK(L"other"), OnL(L"dst")}) {
      ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    }
    menuFile_ = L"menu-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"}) {
      ASSERT_TRUE(WriteAll(OnK(std::wstring(L"src\\") + name), "contents of " + std::string(name, name + 5)));
    }
    ASSERT_TRUE(app.Initialize());
    MoveTo(0, 0);
    form = new TForm(&app);
    form->SetBorderStyle(bsSingle);
    form->SetFormStyle(fsStayOnTop);
    form->SetBounds(40, 40, 720, 640);
    left = MakeTree(8);
    right = MakeTree(364);
    form->Show();
    SetForegroundWindow(form->Handle());
    Pump(200);
  }
  TJamShellTree* MakeTree(int x) {
    auto* tree = new TJamShellTree(form);
    tree->SetBounds(x, 8, 340, 580);
    tree->SetShowFiles(true);
    tree->SetShowHidden(true);
    tree->SetParent(form);
    return tree;
  }
  std::wstring OnK(const std::wstring& p) const { return std::wstring(1, k_) + L":\\" + p; }
  std::wstring OnL(const std::wstring& p) const { return std::wstring(1, l_) + L":\\" + p; }
  // A path's file as Linux has it: the folder behind the drive letter.
  std::wstring OnDisk(const std::wstring& path) const {
    return linux_ + L"\\" + static_cast<wchar_t>(towlower(path[0])) + path.substr(2);
  }
  // The left tree at one folder, the right one at another, both taking drops. (Not at
  // My Computer: under Wine it lists the drives that the mount manager knew when the
  // prefix's services started, which drive letters leased later need not be; the unit
  // tests root trees at My Computer.)
  void RootTrees(const std::wstring& leftRoot, const std::wstring& rightRoot) {
    for (TJamShellTree* tree : {left, right}) tree->SetOleDragDrop(true);
    ASSERT_TRUE(left->SetRootPath(leftRoot));
    ASSERT_TRUE(right->SetRootPath(rightRoot));
  }
  // The node of a path, opened to and scrolled into view.
  TTreeNode* Show(TJamShellTree* tree, const std::wstring& path) {
    TTreeNode* node = tree->FindNode(path, true);
    if (node) node->MakeVisible();
    Pump(50);
    return node;
  }
  // Screen points of a node: on its name, and on its check box.
  static POINT NamePoint(TJamShellTree* tree, TTreeNode* node) {
    const RECT r = node->DisplayRect(true);
    POINT p = {r.left + 6, (r.top + r.bottom) / 2};
    ClientToScreen(tree->Handle(), &p);
    return p;
  }
  static POINT BoxPoint(TJamShellTree* tree, TTreeNode* node) {
    POINT p = NamePoint(tree, node);
    p.x -= 6 + 16 + 8;  // the item's picture, then the middle of the box
    return p;
  }
  // Mouse and keyboard input given on a helper thread while the test's thread runs the
  // messages: the tree view follows a pressed button in a loop of its own (and
  // DoDragDrop, a menu or the shell's dialogs in theirs), which input sent from the
  // test's own thread would never reach.
  void ByHand(const std::function<void()>& input) {
    std::atomic<bool> done(false);
    std::thread hand([&] {
      input();
      done = true;
    });
    PumpUntil([&] { return done.load(); }, 30000);
    hand.join();
    Pump(300);  // the trees list the touched folders again
  }
  void ClickAt(POINT screen, TMouseButton button = mbLeft) {
    ByHand([&] {
      MoveTo(screen.x, screen.y);
      guitest::Press(button);
      guitest::Release(button);
    });
  }
  void TapKey(WORD key) {
    ByHand([&] {
      guitest::Tap(key);
      Sleep(50);
    });
  }
  // Drags with the left button from one screen point to another, as a hand would; then
  // `after` runs, for a dialog that the drop may bring up.
  void Drag(POINT from, POINT to, std::function<void()> after = nullptr) {
    ByHand([&] {
      MoveTo(from.x, from.y);
      guitest::Press();
      for (int i = 1; i <= 4; ++i) MoveTo(from.x + 3 * i, from.y + 2 * i);
      for (int i = 1; i <= 20; ++i) {
        MoveTo(from.x + (to.x - from.x) * i / 20, from.y + (to.y - from.y) * i / 20);
        Sleep(30);
      }
      for (int i = 0; i < 4; ++i) {
        MoveTo(to.x + (i % 2), to.y);
        Sleep(40);
      }
      guitest::Release();
      if (after) after();
    });
  }

  TApplication app;
  TForm* form = nullptr;
  TJamShellTree* left = nullptr;
  TJamShellTree* right = nullptr;
  wchar_t k_ = 0, l_ = 0;
  std::wstring linux_;
  std::wstring menuFile_;
};

TEST_F(ShellTreeDesktop, ClicksOnTheBoxAndSpaceTickAndAClickOnTheNameOnlySelects) {
  auto* link = new TJamShellLink(form);
  left->SetShellLink(link);
  left->SetCheckBoxes(true);
  ASSERT_TRUE(left->SetRootPath(OnK(L"")));
  TTreeNode* src = Show(left, OnK(L"src"));
  ASSERT_NE(src, nullptr);
  src->Expand();
  Pump(100);
  TTreeNode* a = Show(left, OnK(L"src\\a.txt"));
  ASSERT_NE(a, nullptr);
  // The box: ticked, the folder above partly.
  left->SetFocus();
  // The box: ticked, the folder above partly.
  POINT box = BoxPoint(left, a);
  POINT inside = box;
  ScreenToClient(left->Handle(), &inside);
  ASSERT_TRUE(left->HitTestAt(inside.x, inside.y) & TVHT_ONITEMSTATEICON) << left->HitTestAt(inside.x, inside.y);
  ClickAt(box);
  EXPECT_EQ(left->CheckState(a), cbChecked);
  EXPECT_EQ(left->CheckState(src), cbGrayed);
  EXPECT_EQ(link->SelectionList(), (std::vector<std::wstring>{OnK(L"src\\a.txt")}));
  // The name: selected, the tick unchanged.
  ClickAt(NamePoint(left, Show(left, OnK(L"src\\b.txt"))));
  EXPECT_EQ(left->PathOf(left->Selected()), OnK(L"src\\b.txt"));
  EXPECT_EQ(left->CheckState(Show(left, OnK(L"src\\b.txt"))), cbUnchecked);
  // Space ticks the selected node; with a, b and c ticked the folder is ticked whole.
  TapKey(VK_SPACE);
  EXPECT_EQ(left->CheckState(Show(left, OnK(L"src\\b.txt"))), cbChecked);
  TapKey(VK_DOWN);
  TapKey(VK_SPACE);
  EXPECT_EQ(left->PathOf(left->Selected()), OnK(L"src\\c.txt"));
  EXPECT_EQ(left->CheckState(src), cbChecked);
  EXPECT_EQ(link->SelectionList(), (std::vector<std::wstring>{OnK(L"src\\*")}));
  // A click on the folder's box unticks it and everything in it.
  ClickAt(BoxPoint(left, src));
  EXPECT_EQ(link->SelectionCount(), 0);
  EXPECT_EQ(left->CheckState(a), cbUnchecked);
}

TEST_F(ShellTreeDesktop, DraggingCopiesToAnotherDriveAndMovesOnTheSameDrive) {
  RootTrees(OnK(L""), OnL(L""));
  ASSERT_NE(Show(left, OnK(L"src\\c.txt")), nullptr);
  ASSERT_NE(Show(right, OnL(L"dst")), nullptr);

  // To the other drive: a copy.
  Drag(NamePoint(left, Show(left, OnK(L"src\\a.txt"))), NamePoint(right, Show(right, OnL(L"dst"))));
  EXPECT_EQ(ReadAll(OnDisk(OnL(L"dst\\a.txt"))), "contents of a.txt");
  EXPECT_EQ(ReadAll(OnDisk(OnK(L"src\\a.txt"))), "contents of a.txt");
  // The target folder lists it now.
  TTreeNode* dst = right->FindNode(OnL(L"dst"), false);
  ASSERT_NE(dst, nullptr);
  dst->Expand();
  EXPECT_NE(right->FindNode(OnL(L"dst\\a.txt"), false), nullptr);

  // On the same drive: a move, and both trees follow.
  ASSERT_TRUE(right->SetRootPath(OnK(L"")));
  ASSERT_NE(Show(right, OnK(L"other")), nullptr);
  Drag(NamePoint(left, Show(left, OnK(L"src\\b.txt"))), NamePoint(right, Show(right, OnK(L"other"))));
  EXPECT_EQ(ReadAll(OnDisk(OnK(L"other\\b.txt"))), "contents of b.txt");
  EXPECT_EQ(ReadAll(OnDisk(OnK(L"src\\b.txt"))), "<missing>");
  EXPECT_EQ(left->FindNode(OnK(L"src\\b.txt"), false), nullptr);
  EXPECT_NE(left->FindNode(OnK(L"src\\c.txt"), false), nullptr);
  EXPECT_NE(right->FindNode(OnK(L"other\\b.txt"), true), nullptr);

  // Onto the folder it already lies in: nothing happens.
  Drag(NamePoint(left, Show(left, OnK(L"src\\c.txt"))), NamePoint(left, Show(left, OnK(L"src"))));
  EXPECT_EQ(ReadAll(OnDisk(OnK(L"src\\c.txt"))), "contents of c.txt");
  // A drive (here the left tree's top) is not dragged.
  ASSERT_TRUE(right->SetRootPath(OnL(L"")));
  Drag(NamePoint(left, Show(left, OnK(L""))), NamePoint(right, Show(right, OnL(L"dst"))));
  EXPECT_EQ(ReadAll(OnDisk(OnL(L"dst\\src\\c.txt"))), "<missing>");
}

TEST_F(ShellTreeDesktop, ADropOntoANameAlreadyThereAsksTheShellsQuestion) {
  ASSERT_TRUE(WriteAll(OnL(L"dst\\a.txt"), "older a.txt, kept"));
  RootTrees(OnK(L""), OnL(L""));
  ASSERT_NE(Show(left, OnK(L"src\\a.txt")), nullptr);
  ASSERT_NE(Show(right, OnL(L"dst")), nullptr);
  std::wstring question;
  bool no = false;
  Drag(NamePoint(left, Show(left, OnK(L"src\\a.txt"))), NamePoint(right, Show(right, OnL(L"dst"))), [&] {
    // The shell's own dialog: answered No.
    HWND dialog = WaitForOwnWindow(L"#32770", 10000);
    if (!dialog) return;
    question = TextOf(dialog);
    no = GetDlgItem(dialog, IDNO) != nullptr;
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDNO)));
    for (int i = 0; i < 100 && IsWindow(dialog); ++i) Sleep(50);
  });
  EXPECT_FALSE(question.empty()) << "no question came up";
  EXPECT_TRUE(no) << "the question has no No";
  EXPECT_EQ(ReadAll(OnDisk(OnL(L"dst\\a.txt"))), "older a.txt, kept");
  EXPECT_EQ(ReadAll(OnDisk(OnK(L"src\\a.txt"))), "contents of a.txt");
}

TEST_F(ShellTreeDesktop, TheShellsContextMenuActsOnTheItemAndTheTreeFollows) {
  ASSERT_TRUE(WriteAll(OnK(L"src\\" + menuFile_), "for the shell's menu"));
  left->SetShellContextMenu(true);
  ASSERT_TRUE(left->SetRootPath(OnK(L"")));
  TTreeNode* c = Show(left, OnK(L"src\\" + menuFile_));
  ASSERT_NE(c, nullptr);
  POINT at = NamePoint(left, c);
  std::vector<std::wstring> items;
  std::wstring question;
  ByHand([&] {
    MoveTo(at.x, at.y);
    guitest::Press(mbRight);
    guitest::Release(mbRight);
    HWND menu = WaitForOwnWindow(L"#32768", 10000);
    if (!menu) return;
    auto popup = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
    for (int i = 0; popup && i < GetMenuItemCount(popup); ++i) {
      wchar_t text[128] = {};
      GetMenuStringW(popup, i, text, 128, MF_BYPOSITION);
      if (text[0]) items.push_back(text);
    }
    // The shell's "Delete", by its access key, then Yes to the shell's question.
    guitest::Tap('D');
    HWND dialog = WaitForOwnWindow(L"#32770", 10000);
    if (!dialog) return;
    question = TextOf(dialog);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDYES)));
    for (int i = 0; i < 100 && IsWindow(dialog); ++i) Sleep(50);
  });
  std::wstring all;
  for (const std::wstring& item : items) all += item + L"|";
  EXPECT_NE(all.find(L"&Delete"), std::wstring::npos) << std::string(all.begin(), all.end());
  EXPECT_NE(all.find(L"&Copy"), std::wstring::npos) << std::string(all.begin(), all.end());
  EXPECT_FALSE(question.empty()) << "the shell asked nothing";
  EXPECT_EQ(ReadAll(OnDisk(OnK(L"src\\" + menuFile_))), "<missing>");
  // In the Recycle Bin: the trash that with-drives.sh gives this test.
  EXPECT_EQ(ReadAll(linux_ + L"\\xdg\\Trash\\files\\" + menuFile_), "for the shell's menu");
  EXPECT_EQ(left->FindNode(OnK(L"src\\" + menuFile_), false), nullptr);
  EXPECT_NE(left->FindNode(OnK(L"src\\a.txt"), false), nullptr);
}

}  // namespace
