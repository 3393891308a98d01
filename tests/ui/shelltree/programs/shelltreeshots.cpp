// Two shell trees side by side with ticks in all three states, for the screenshots:
//   test_shelltreeshots.exe FOLDER PREFIX
// with the drive letters of ORVU_DRIVES ("kl"), on which shelltree_shots.sh has made
// the folders: the left tree at My Computer with K:\Documents ticked and K:\日本語の書類
// partly ticked, the right tree at L:\ with L:\Backup ticked and L:\เอกสาร partly ticked.
// It prints key=value lines: the window's screen rectangle ("window=x,y,w,h"), the
// boxes of one node in each state ("box.unchecked", "box.checked", "box.grayed") and,
// for every name it shows outside ASCII, "text.NAME=x,y,w,h,l" where that name is
// drawn and "glyphs.NAME=N", how many of its characters the font lacks; then it makes FOLDER\PREFIX.ready and waits until the script has taken its
// picture and deleted that file (30 seconds at most).
#include <windows.h>

#include <cstdio>
#include <string>

#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Jamshelllink.h"
#include "ui/Jamshelltree.h"

namespace {

void PrintRect(const std::string& name, HWND window, RECT r, const char* how = nullptr) {
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  printf("%s=%ld,%ld,%ld,%ld%s%s\n", name.c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top, how ? "," : "",
         how ? how : "");
}

// The check box of a node: the state picture's place, left of the node's picture.
void PrintBox(const char* name, TJamShellTree* tree, TTreeNode* node) {
  if (!node) {
    printf("%s=missing\n", name);
    return;
  }
  const RECT text = node->DisplayRect(true);
  const RECT box = {text.left - 32, text.top, text.left - 16, text.bottom};
  PrintRect(name, tree->Handle(), box);
}

// Where a name is drawn, and how many of its characters the tree's font has no glyph
// for (drawn as empty boxes).
void PrintName(const std::string& name, TJamShellTree* tree, TTreeNode* node) {
  if (!node) {
    printf("text.%s=missing\n", name.c_str());
    return;
  }
  PrintRect("text." + name, tree->Handle(), node->DisplayRect(true), "l");
  const std::wstring& text = node->Text();
  HDC dc = GetDC(tree->Handle());
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(tree->Handle(), WM_GETFONT, 0, 0)));
  std::wstring glyphs(text.size(), L'\0');
  int missing = -1;
  if (GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), reinterpret_cast<WORD*>(&glyphs[0]),
                       GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR) {
    missing = 0;
    for (wchar_t g : glyphs) missing += g == 0xFFFF;
  }
  SelectObject(dc, old);
  ReleaseDC(tree->Handle(), dc);
  printf("glyphs.%s=%d\n", name.c_str(), missing);
}

TTreeNode* Open(TJamShellTree* tree, const std::wstring& path) {
  TTreeNode* node = tree->FindNode(path, true);
  if (node) node->Expand();
  return node;
}

struct Shots {
  std::wstring ready;
  void Take() {
    fflush(stdout);
    HANDLE file = CreateFileW(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    CloseHandle(file);
    for (int waited = 0; waited < 30000 && GetFileAttributesW(ready.c_str()) != INVALID_FILE_ATTRIBUTES;
         waited += 50) {
      Application->ProcessMessages();
      Sleep(50);
    }
  }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  wchar_t drives[8] = {};
  if (argc < 3 || GetEnvironmentVariableW(L"ORVU_DRIVES", drives, 8) < 2) return 2;
  const std::wstring k = std::wstring(1, static_cast<wchar_t>(towupper(drives[0]))) + L":\\";
  const std::wstring l = std::wstring(1, static_cast<wchar_t>(towupper(drives[1]))) + L":\\";
  const std::wstring japanese = k + L"\u65e5\u672c\u8a9e\u306e\u66f8\u985e";  // 日本語の書類
  const std::wstring thai = l + L"\u0e40\u0e2d\u0e01\u0e2a\u0e32\u0e23";       // เอกสาร

  TApplication app;
  if (!app.Initialize()) return 3;
  auto* form = new TForm(&app);
  form->SetBorderStyle(bsSingle);
  form->SetCaption(L"Kelvora");
  form->SetBounds(60, 60, 760, 560);
  TJamShellTree* trees[2];
  TJamShellLink* links[2];
  for (int i = 0; i < 2; ++i) {
    links[i] = new TJamShellLink(form);
    trees[i] = new TJamShellTree(form);
    trees[i]->SetBounds(8 + 372 * i, 8, 360, 510);
    trees[i]->SetHideSelection(false);
    trees[i]->SetShowFiles(true);
    trees[i]->SetCheckBoxes(true);
    trees[i]->SetShellLink(links[i]);
    trees[i]->SetParent(form);
  }
  links[0]->SetSelectionList({k + L"Documents\\*", japanese + L"\\\u5831\u544a\u66f8.txt"});
  links[1]->SetSelectionList({l + L"Backup\\*", thai + L"\\\u0e07\u0e32\u0e19.txt"});
  TJamShellTree* left = trees[0];
  TJamShellTree* right = trees[1];
  left->SetRoot(SF_DRIVES);
  right->SetRootPath(l);
  Open(left, k);
  Open(left, k + L"Documents");
  Open(left, japanese);
  Open(right, thai);
  Open(right, l + L"Backup");
  left->SetSelected(left->FindNode(japanese, false));
  form->Show();
  SetForegroundWindow(form->Handle());
  for (int i = 0; i < 20; ++i) {
    app.ProcessMessages();
    Sleep(25);
  }

  RECT client;
  GetClientRect(form->Handle(), &client);
  RECT window;
  GetWindowRect(form->Handle(), &window);
  printf("window=%ld,%ld,%ld,%ld\n", window.left, window.top, window.right - window.left, window.bottom - window.top);
  PrintBox("box.unchecked", left, left->FindNode(k + L"Music", false));
  PrintBox("box.checked", left, left->FindNode(k + L"Documents", false));
  PrintBox("box.grayed", left, left->FindNode(japanese, false));
  PrintBox("box.right.checked", right, right->FindNode(l + L"Backup", false));
  PrintBox("box.right.grayed", right, right->FindNode(thai, false));
  PrintName("japanese", left, left->FindNode(japanese, false));
  PrintName("japanese.file", left, left->FindNode(japanese + L"\\\u5831\u544a\u66f8.txt", false));
  PrintName("japanese.photo", left, left->FindNode(japanese + L"\\\u5199\u771f.jpg", false));
  PrintName("thai", right, right->FindNode(thai, false));
  PrintName("thai.file", right, right->FindNode(thai + L"\\\u0e07\u0e32\u0e19.txt", false));
  printf("state.documents=%d\n", left->CheckState(left->FindNode(k + L"Documents", false)));
  printf("state.japanese=%d\n", left->CheckState(left->FindNode(japanese, false)));
  printf("state.computer=%d\n", left->CheckState(left->GetFirstNode()));
  printf("state.thai=%d\n", right->CheckState(right->FindNode(thai, false)));

  Shots shots;
  shots.ready = std::wstring(argv[1]) + L"\\" + argv[2] + L".ready";
  shots.Take();
  LocalFree(argv);
  return 0;
}
