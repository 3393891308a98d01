// A window with every control of the class library, in the language of the system
// locale (the main program's message texts), for the screenshots:
//   test_gallery.exe FOLDER PREFIX
// It shows the window, prints key=value lines (the window's place and, for every text
// it shows, "text.NAME=x,y,w,h": the screen rectangle in which that text is drawn and
// must fit), makes FOLDER\PREFIX.ready and waits until the script that runs it has
// taken its picture and deleted that file (30 seconds at most).
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/Msgutil.h"
#include "common/Shellutil.h"
#include "tests/common/programs/Probeprint.h"
#include "ui/Application.h"
#include "ui/Bevel.h"
#include "ui/Checkbox.h"
#include "ui/Combobox.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/Gradient.h"
#include "ui/Groupbox.h"
#include "ui/Hotkey.h"
#include "ui/Imagelist.h"
#include "ui/Label.h"
#include "ui/Linklabel.h"
#include "ui/Listview.h"
#include "ui/Memo.h"
#include "ui/Progressbar.h"
#include "ui/Radiobutton.h"
#include "ui/Radiogroup.h"
#include "ui/Specialprogress.h"
#include "ui/Spinedit.h"
#include "ui/Statictext.h"
#include "ui/Timer.h"
#include "ui/Treeview.h"

namespace {

// A missing text shows as a question mark, because a std::wstring must not be built from a null
// pointer.
std::wstring Msg(int id) {
  const wchar_t* text = GetMsg(id);
  return text ? text : L"?";
}

// The screen rectangle of a part of a window's client area in which a text is drawn,
// and how the text stands in it: "l" at the left, "r" at the right, "c" centred, "-"
// only drawn; "v" when it must also keep clear of the bottom edge.
void PrintArea(const char* name, HWND window, RECT r, const char* how = "lv") {
  // MapWindowPoints takes the rectangle as an array of two points, hence the count of 2. The
  // parameter r is a copy, so the caller's rectangle stays in client coordinates.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  // The last two numbers are width and height, not the far corner: a rectangle from 10,20 to
  // 110,40 prints as 10,20,100,20.
  printf("text.%s=%ld,%ld,%ld,%ld,%s\n", name, r.left, r.top, r.right - r.left, r.bottom - r.top, how);
}

// The inset shrinks all four sides first, then the cuts take more from the left and the right. A
// client area 150 wide with an inset of 3 and a right cut of 19 leaves the span from 3 to 128.
void PrintClient(const char* name, TWinControl* c, int leftCut = 0, int rightCut = 0, const char* how = "lv",
                 int inset = 0) {
  RECT r;
  GetClientRect(c->Handle(), &r);
  InflateRect(&r, -inset, -inset);
  r.left += leftCut;
  r.right -= rightCut;
  PrintArea(name, c->Handle(), r, how);
}

// A windowless control's rectangle, in its parent's client area.
void PrintBounds(const char* name, TControl* c, const char* how = "lv") {
  // A windowless control has no handle to map from, so it must already have a parent with a window
  // when this is called.
  PrintArea(name, c->Parent()->Handle(), c->BoundsRect(), how);
}

// The caption line of a group box above its frame line: where its caption is drawn.
void PrintCaption(const char* name, TGroupBox* box) {
  // The font has to be selected into a device context before its height can be measured; the
  // screen's will do. The old font goes back in before the context is released.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, box->Font()->Handle());
  TEXTMETRICW m;
  GetTextMetricsW(dc, &m);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Half the text height is taken as the position of the frame line, rounded down: a height of 13
  // gives 6. The caption may use the width between 8 pixels from either side.
  PrintArea(name, box->Handle(), RECT{8, 0, box->ClientWidth() - 8, static_cast<LONG>(m.tmHeight / 2)}, "l");
}

// What the timer handler needs once wWinMain has handed control to the message loop. The object
// lives on the stack of wWinMain, which stays there until Run returns.
struct Gallery {
  std::wstring ready;
  TTimer* timer = nullptr;
  TForm* form = nullptr;
  std::string names;

  // Runs inside app.Run. The timer is stopped first, since ProcessMessages below would otherwise
  // deliver further ticks and start the wait again. The output is flushed before the file appears,
  // so that whoever sees the file can already read the printed lines.
  void Take(TObject*) {
    timer->SetEnabled(false);
    fflush(stdout);
    // The existence of the file is the signal, not its content. The handle is closed at once,
    // because with a share mode of 0 an open handle would keep the script from deleting the file.
    HANDLE file = CreateFileW(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      // At most 600 rounds of 50 ms, which makes 30000. Messages are handled in between, so the
      // windows go on painting while the picture is taken.
      for (int waited = 0; waited < 30000 && GetFileAttributesW(ready.c_str()) != INVALID_FILE_ATTRIBUTES;
           waited += 50) {
        Application->ProcessMessages();
        Sleep(50);
      }
    }
    // Reached as well when the file could not be made or the wait ran out, so the program does not
    // hang in its message loop.
    Application->Terminate();
  }
};

// The sizes 0,0 keep the bitmap's own size, as LR_DEFAULTSIZE is not given. The result is null
// when the program has no such resource.
HBITMAP LoadArt(int id) {
  return static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

}  // namespace

// The order matters: the message texts are loaded before controls take their captions, the windows
// are shown before their rectangles are measured, and the signal file comes last. Exit code 2
// means missing arguments, 3 an application that did not start and 4 missing message languages.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  // The full command line is split again because the string passed to wWinMain lacks the program's
  // name. With the name as argv[0], two arguments make argc 3.
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 3) return 2;
  TApplication app;
  if (!app.Initialize()) return 3;
  app.SetTitle(L"Kelvora");
  if (!CreateMsgLanguages()) return 4;
  const BYTE charset = GetMsgCharset();

  auto* form = new TForm(&app);
  form->SetBorderStyle(bsSingle);
  form->SetBorderIcons(biSystemMenu);
  form->SetCaption(L"Gallery - " + Msg(20304));
  // Of these 960 pixels the columns take 10 to 380, 390 to 630 and 640 to 950, with 10 pixels
  // between them and at the edges. A wider text column has to fit into that sum.
  form->SetClientWidth(960);
  form->SetClientHeight(470);
  form->SetColor(clWhite);
  form->Font()->SetName(L"MS Sans Serif");
  // A negative height asks for characters 12 pixels high, not for a line cell of 12. The charset
  // comes from the message language, so that the font can show its script.
  form->Font()->SetHeight(-12);
  form->Font()->SetCharset(charset);
  form->SetPosition(poScreenCenter);

  // Column 1: radio groups, a group box with controls inside, combo boxes, edits.
  auto* backupType = new TRadioGroup(form);
  backupType->SetBounds(10, 8, 370, 64);
  backupType->SetParent(form);
  backupType->SetCaption(Msg(20325));
  backupType->AddItem(Msg(20326));
  backupType->AddItem(Msg(20327));
  backupType->SetItemIndex(1);

  auto* afterBackup = new TRadioGroup(form);
  afterBackup->SetBounds(10, 78, 370, 84);
  afterBackup->SetParent(form);
  afterBackup->SetCaption(Msg(20312));
  for (int id : {20313, 20314, 20315}) afterBackup->AddItem(Msg(id));
  afterBackup->SetItemIndex(0);

  auto* group = new TGroupBox(form);
  group->SetBounds(10, 168, 370, 142);
  group->SetParent(form);
  group->SetCaption(Msg(20344));
  // Controls with the group as parent are placed in its coordinates: 8,20 here is 18,188 in the
  // form.
  auto* driveCombo = new TTntComboBox(group);
  driveCombo->SetBounds(8, 20, 150, 21);
  driveCombo->SetParent(group);
  driveCombo->AddItem(Msg(20007) + L" - (E:)");
  driveCombo->AddItem(L"F:");
  driveCombo->SetItemIndex(0);
  TCheckBox* boxes[3];
  const int boxIds[3] = {20352, 20353, 20354};
  for (int i = 0; i < 3; ++i) {
    boxes[i] = new TCheckBox(group);
    boxes[i]->SetBounds(8, 48 + i * 20, 354, 18);
    boxes[i]->SetParent(group);
    boxes[i]->SetCaption(Msg(boxIds[i]));
    // The first and the third box are checked and the second is not, so the picture shows both
    // states.
    boxes[i]->SetChecked(i != 1);
  }
  auto* total = new TLabel(group);
  total->SetTransparent(true);
  total->SetLeft(8);
  total->SetTop(112);
  total->SetParent(group);
  total->SetCaption(Msg(20341));
  auto* hour = new TSpinEdit(group);
  hour->SetRange(0, 23);
  hour->SetBounds(120, 110, 50, 22);
  hour->SetParent(group);
  hour->SetValue(7);
  auto* minute = new TSpinEdit(group);
  minute->SetRange(0, 59);
  minute->SetBounds(180, 110, 50, 22);
  minute->SetParent(group);
  minute->SetValue(30);

  auto* diskCombo = new TComboBox(form);
  diskCombo->SetBounds(10, 318, 370, 21);
  diskCombo->SetParent(form);
  diskCombo->AddItem("JMicron USB to ATA/ATAPI Bridge");
  diskCombo->SetItemIndex(0);
  diskCombo->SetCursor(crHandPoint);

  auto* edit = new TEdit(form);
  edit->SetBounds(10, 346, 370, 21);
  edit->SetParent(form);
  edit->SetText(Msg(20334));

  auto* hotKeyLabel = new TLabel(form);
  hotKeyLabel->SetTransparent(true);
  hotKeyLabel->SetLeft(10);
  hotKeyLabel->SetTop(378);
  hotKeyLabel->SetParent(form);
  hotKeyLabel->SetCaption(Msg(20306));
  auto* hotKeyText = new TStaticText(form);
  hotKeyText->SetBounds(100, 376, 110, 19);
  hotKeyText->SetParent(form);
  hotKeyText->SetBorderStyle(sbsSingle);
  hotKeyText->Font()->SetColor(clBlue);
  const std::string shortcut = ShortCutToText(scCtrl | scAlt | 'F');
  // The shortcut text is narrow and is widened character by character, which is right for ASCII
  // text but would garble other encodings.
  hotKeyText->SetCaption(std::wstring(shortcut.begin(), shortcut.end()));

  auto* size = new TStaticText(form);
  size->SetBounds(10, 402, 169, 20);
  size->SetParent(form);
  size->SetBorderStyle(sbsSunken);
  size->SetAlignment(taRightJustify);
  size->Font()->SetName(L"Arial");
  size->Font()->SetStyle(fsBold);
  size->SetCaption(L"32.00M");

  auto* link = new TLinkLabel(form);
  link->SetTransparent(true);
  link->SetLeft(10);
  link->SetTop(432);
  link->SetParent(form);
  link->Font()->SetColor(clBlue);
  link->SetCaption(L"http://www.example.com/kelvora");
  link->SetLink(link->Caption());

  // Column 2: the tree of a USB device, the list of files, the memo.
  auto* systemImages = new TImageList(form);
  systemImages->SetHandle(GetSystemSmallImageList(), true);
  const int usbIcon = systemImages->AddIcon(LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION)));
  // The shell icon indexes count in the system's small image list, which is why the tree gets
  // systemImages and not a list of its own.
  const int driveIcon = GetShellIconIndexA("C:\\", false);
  const int openIcon = GetShellIconIndexA("C:\\", true);
  auto* checks = new TImageList(form);
  checks->AddBitmap(LoadArt(21202), nullptr);  // state 0 is never shown
  checks->AddBitmap(LoadArt(21202), nullptr);
  // Slots 1 and 2 are the pictures chosen below by SetStateIndex(1) for the unchecked node and
  // SetStateIndex(2) for the checked one. Adding the bitmaps in another order would swap or shift
  // them.
  checks->AddBitmap(LoadArt(21200), nullptr);

  auto* tree = new TTreeView(form);
  tree->SetBounds(390, 8, 240, 170);
  tree->SetParent(form);
  tree->SetHideSelection(false);
  tree->SetIndent(19);
  tree->SetImages(systemImages);
  tree->SetStateImages(checks);
  TTreeNode* device = tree->AddChild(nullptr, Msg(20301));
  device->SetImageIndex(usbIcon);
  device->SetSelectedIndex(usbIcon);
  TTreeNode* disk = tree->AddChild(device, L"JMicron USB Disk");
  disk->SetImageIndex(driveIcon);
  // This node is selected further down, so the picture shows its selected icon. The drives below
  // it use the same icon for both states.
  disk->SetSelectedIndex(openIcon);
  for (const wchar_t* letter : {L"E", L"F"}) {
    TTreeNode* drive = tree->AddChild(disk, Msg(20007) + L" - (" + letter + L":)");
    drive->SetImageIndex(driveIcon);
    drive->SetSelectedIndex(driveIcon);
  }
  TTreeNode* checked = tree->AddChild(nullptr, Msg(20320));
  checked->SetStateIndex(2);
  checked->SetImageIndex(driveIcon);
  TTreeNode* unchecked = tree->AddChild(checked, Msg(20349));
  unchecked->SetStateIndex(1);
  unchecked->SetImageIndex(driveIcon);
  // The nodes have to be unfolded before their rectangles are asked for, since the tree has no
  // place on the screen for a node under a collapsed parent. The device has two levels below it,
  // the checked node just one.
  device->Expand(true);
  checked->Expand();
  tree->SetSelected(disk);

  auto* fileIcons = new TImageList(form);
  auto* list = new TListView(form);
  list->SetBounds(390, 186, 240, 110);
  list->SetParent(form);
  list->SetCheckBoxes(true);
  list->SetRowSelect(true);
  list->SetShowColumnHeaders(false);
  list->SetSmallImages(fileIcons);
  list->AddColumn(L"FileName", 100, true);
  for (const wchar_t* path : {L"C:\\windows\\", L"C:\\windows\\win.ini", L"C:\\windows\\system32\\"}) {
    HICON icon = GetShellIconW(path, false);
    const int index = fileIcons->AddIcon(icon);
    // GetShellIconW hands over an icon that this loop has to destroy; by then the image list has
    // taken its picture.
    if (icon) DestroyIcon(icon);
    // Index 11 is the character after the 11 of C:\windows\. It is the terminating null in the
    // first path, w in the second and s in the third, so items 0 and 2 are checked and
    // list.checked prints 101.
    list->SetChecked(list->AddItem(path, index), path[11] != L'w');
  }

  auto* memo = new TMemo(form);
  memo->SetBounds(390, 304, 240, 150);
  memo->SetParent(form);
  memo->SetReadOnly(true);
  memo->SetScrollBars(ssBoth);
  memo->AddLine(Msg(20201));
  memo->AddLine(L"Backup File [C:\\Data\\report.doc] fail(5) -Access is denied.");
  memo->AddLine(Msg(20334));

  // Column 3: a gradient panel with the hot-key edit, the progress bars, bevels.
  auto* gradient = new TGradient(form);
  gradient->SetBounds(640, 8, 310, 100);
  gradient->SetStartColor(RGB(0xB3, 0x98, 0xC9));
  gradient->SetEndColor(clWhite);
  gradient->SetEnabled(false);
  gradient->SetParent(form);
  auto* keyLabel = new TLabel(form);
  keyLabel->SetTransparent(true);
  keyLabel->SetLeft(648);
  keyLabel->SetTop(24);
  keyLabel->SetParent(form);
  keyLabel->SetCaption(Msg(20306));
  auto* hotKey = new THotKey(form);
  // A plain key, or one with Shift alone, is not accepted as it stands: the control puts Ctrl+Alt
  // in place of its modifiers.
  hotKey->SetRules(HKCOMB_NONE | HKCOMB_S, HOTKEYF_CONTROL | HOTKEYF_ALT);
  hotKey->SetBounds(780, 20, 160, 21);
  hotKey->SetParent(form);
  hotKey->SetHotKey(scCtrl | scAlt | 'F');

  auto* special = new TSpecialProgress(form);
  special->SetBounds(640, 118, 310, 24);
  special->SetStartColor(13213357);
  special->SetEndColor(8078423);
  special->SetBorderStyle(pbsSingle);
  special->SetColor(clWhite);
  special->Font()->SetStyle(fsBold);
  special->SetPosition(42);
  special->SetParent(form);
  // Equal start and end colours give a bar without a gradient. It shows no percentage, so no text
  // rectangle is printed for it.
  auto* solid = new TSpecialProgress(form);
  solid->SetBounds(640, 148, 310, 10);
  solid->SetStartColor(8078423);
  solid->SetEndColor(8078423);
  solid->SetBorderStyle(pbsSingle);
  solid->SetShowPercent(false);
  solid->SetPosition(70);
  solid->SetParent(form);
  auto* bar = new TProgressBar(form);
  bar->SetBounds(640, 166, 310, 16);
  bar->SetParent(form);
  bar->SetBarColor(clNavy);
  bar->SetPosition(60);

  auto* line = new TBevel(form);
  line->SetShape(bsFrame);
  // A frame one pixel high is drawn as a plain line.
  line->SetBounds(640, 192, 310, 1);
  line->SetParent(form);
  auto* box = new TBevel(form);
  box->SetShape(bsBox);
  box->SetBounds(640, 202, 310, 60);
  box->SetParent(form);
  auto* check = new TCheckBox(form);
  check->SetBounds(648, 212, 294, 18);
  check->SetParent(form);
  check->SetCaption(Msg(20324));
  check->SetChecked(true);
  auto* radio = new TRadioButton(form);
  radio->SetBounds(648, 236, 294, 18);
  radio->SetParent(form);
  radio->SetCaption(Msg(20302));
  radio->SetChecked(true);
  auto* disabled = new TCheckBox(form);
  disabled->SetBounds(640, 272, 310, 18);
  disabled->SetParent(form);
  disabled->SetCaption(Msg(20300));
  disabled->SetEnabled(false);

  // Beside it, a borderless form in the shape of a rounded rectangle, as the main
  // window is.
  auto* rounded = new TForm(&app);
  rounded->SetBorderStyle(bsNone);
  rounded->SetColor(RGB(0x57, 0x44, 0x7B));
  rounded->SetBounds(20, 20, 180, 120);
  // The region is in coordinates of the window itself, so its 180 by 120 has to follow the size
  // given to SetBounds. The last two numbers are the full width and height of the corner ellipse,
  // so the corners have a radius of 10.
  rounded->SetWindowRegion(CreateRoundRectRgn(0, 0, 180, 120, 20, 20));
  rounded->Show();

  form->Show();
  // The focus on a control without text of its own to check (a focus frame is no text).
  minute->SetFocus();
  // Messages still waiting from showing the forms and moving the focus are handled before
  // positions are read.
  app.ProcessMessages();

  RECT w;
  GetWindowRect(form->Handle(), &w);
  printf("window=%ld,%ld,%ld,%ld\n", w.left, w.top, w.right - w.left, w.bottom - w.top);
  printf("charset=%d\n", form->Font()->Charset());
  GetWindowRect(rounded->Handle(), &w);
  printf("rounded=%ld,%ld,%ld,%ld\n", w.left, w.top, w.right - w.left, w.bottom - w.top);
  PrintCaption("backupType", backupType);
  PrintCaption("afterBackup", afterBackup);
  PrintCaption("group", group);
  for (int i = 0; i < backupType->Count(); ++i) {
    // The 16 pixels cut off at the left hold the round or square mark, so what remains is the
    // space for the text. The same cut serves the other radio buttons and the check boxes.
    PrintClient(("backupType" + std::to_string(i)).c_str(), backupType->Button(i), 16);
  }
  for (int i = 0; i < afterBackup->Count(); ++i) {
    PrintClient(("afterBackup" + std::to_string(i)).c_str(), afterBackup->Button(i), 16);
  }
  for (int i = 0; i < 3; ++i) PrintClient(("box" + std::to_string(i)).c_str(), boxes[i], 16);
  // The combo boxes' text: inside their border, left of their button.
  PrintClient("driveCombo", driveCombo, 0, GetSystemMetrics(SM_CXVSCROLL) + 2, "lv", 3);
  PrintClient("diskCombo", diskCombo, 0, GetSystemMetrics(SM_CXVSCROLL) + 2, "lv", 3);
  PrintClient("edit", edit);
  PrintClient("hotKeyText", hotKeyText);
  PrintClient("size", size, 0, 0, "rv");
  // Auto-sized labels take their text's size, and the bar's text lies on the bar: only
  // drawn ("-").
  PrintBounds("total", total, "-");
  PrintBounds("hotKeyLabel", hotKeyLabel, "-");
  PrintBounds("link", link, "-");
  PrintBounds("keyLabel", keyLabel, "-");
  PrintBounds("special", special, "-");
  PrintClient("hotKey", hotKey);
  PrintClient("check", check, 16);
  PrintClient("radio", radio, 16);
  PrintClient("disabled", disabled, 16);
  int nodeIndex = 0;
  // GetNext goes down into children before siblings, so the names run from node0 for the device
  // through its disk and two drives to node4 and node5 for the checked node and its child.
  // DisplayRect(true) gives the rectangle of the text without the icon.
  for (TTreeNode* n = tree->GetFirstNode(); n; n = n->GetNext()) {
    PrintArea(("node" + std::to_string(nodeIndex++)).c_str(), tree->Handle(), n->DisplayRect(true));
  }
  for (int i = 0; i < list->Count(); ++i) {
    RECT r = {};
    // LVM_GETITEMRECT reads from left which part of the item is wanted, then overwrites the whole
    // rectangle with the answer. The code must therefore be set again for each item.
    r.left = LVIR_LABEL;
    SendMessageW(list->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    PrintArea(("item" + std::to_string(i)).c_str(), list->Handle(), r);
  }
  PrintClient("memo", memo);
  printf("tree.nodes=%d\n", tree->Count());
  printf("list.checked=%d%d%d\n", list->Checked(0), list->Checked(1), list->Checked(2));
  printf("hotkey=%s\n", ShortCutToText(hotKey->HotKey()).c_str());

  Gallery gallery;
  gallery.ready = std::wstring(argv[1]) + L"\\" + argv[2] + L".ready";
  gallery.timer = new TTimer(&app);
  // The 700 ms begin after the measuring and give the windows time to finish painting. The tick
  // arrives through the loop of app.Run, so nothing is signalled before that runs.
  gallery.timer->SetInterval(700);
  gallery.timer->SetOnTimer(TNotifyEvent(&gallery, &Gallery::Take));
  app.Run();
  // CommandLineToArgvW returns the pointers and the strings in one block, so a single LocalFree
  // releases them all. It comes after the last use of argv, in the file name above.
  LocalFree(argv);
  return 0;
}
