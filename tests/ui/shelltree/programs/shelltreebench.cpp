// Times of the shell tree for the benchmark (scripts/bench-shelltree.sh):
//   test_shelltreebench.exe FOLDER
// In a shown window: rooting the tree at My Computer until it is painted; opening the
// path down to FOLDER's drive; opening FOLDER (many files) until it is painted, with
// files shown. Peers in the same run: listing FOLDER with FindFirstFile alone, and a
// bare tree view given the same number of plain items. Prints "name=milliseconds" and
// the number of nodes that FOLDER got.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>

#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Jamshelltree.h"
#include "ui/Treeview.h"

namespace {

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// Paints what waits to be painted and handles the messages that came meanwhile.
void Settle(TWinControl* control) {
  UpdateWindow(control->Handle());
  Application->ProcessMessages();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 2) return 2;
  const std::wstring folder = argv[1];
  TApplication app;
  if (!app.Initialize()) return 3;
  auto* form = new TForm(&app);
  form->SetBounds(20, 20, 700, 700);
  auto* tree = new TJamShellTree(form);
  tree->SetBounds(4, 4, 330, 640);
  tree->SetShowFiles(true);
  tree->SetShowHidden(true);
  tree->SetCheckBoxes(true);
  tree->SetParent(form);
  form->Show();
  Settle(form);

  double t = Now();
  tree->SetRoot(SF_DRIVES);
  Settle(tree);
  printf("root=%.1f\n", Now() - t);

  // Down to the folder's drive (its drive and the folders on the way are opened).
  const std::wstring parent = folder.substr(0, folder.find_last_of(L'\\'));
  t = Now();
  TTreeNode* above = tree->FindNode(parent.size() == 2 ? parent + L"\\" : parent, true);
  if (above) above->Expand();
  Settle(tree);
  printf("path=%.1f\n", Now() - t);
  TTreeNode* node = tree->FindNode(folder, false);
  if (!above || !node) return 4;

  t = Now();
  node->Expand();
  Settle(tree);
  printf("expand=%.1f\n", Now() - t);
  printf("nodes=%d\n", node->Count());

  // Ticking the folder, which ticks every node under it.
  t = Now();
  tree->SetChecked(node, true);
  Settle(tree);
  printf("tick=%.1f\n", Now() - t);

  t = Now();
  node->Collapse();
  tree->Refresh();
  Settle(tree);
  printf("refresh=%.1f\n", Now() - t);

  // Peers: the bare listing, and a plain tree view filled with as many items.
  t = Now();
  int listed = 0;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do ++listed;
    while (FindNextFileW(find, &data));
    FindClose(find);
  }
  printf("findfile=%.1f\n", Now() - t);

  auto* plain = new TTreeView(form);
  plain->SetBounds(340, 4, 330, 640);
  plain->SetParent(form);
  Settle(form);
  t = Now();
  TTreeNode* top = plain->AddChild(nullptr, L"top");
  plain->BeginUpdate();
  for (int i = 0; i < listed; ++i) plain->AddChild(top, L"file" + std::to_wstring(i) + L".txt");
  plain->EndUpdate();
  const double inserted = Now() - t;
  top->Expand();
  const double expanded = Now() - t;
  Settle(plain);
  printf("plaintree=%.1f (added %.1f, opened %.1f)\n", Now() - t, inserted, expanded - inserted);
  fflush(stdout);
  LocalFree(argv);
  return 0;
}
