/*
 * Creates the main window's controls, fills its two combo boxes from the device lists and opens
 * the format dialog for what is selected. Each combo item carries its disk entry or drive as the
 * item object, so the selection is read back from the combos and no second list is kept. A change
 * of disk, by the user or through a disk arriving or leaving, ends in FillDriveCombo, which
 * rebuilds the drive items; single drive arrivals and removals edit them in place. Start is
 * enabled by AddDriveEntry and disabled whenever the drive list is cleared or loses its selection.
 */
#include "format/Clformat32pagelist.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/Formutil.h"
#include "common/Msgutil.h"
#include "common/Tcllabelbutton.h"
#include "device/Cldisk.h"
#include "device/Cldrive.h"
#include "device/Cldrivelist.h"
#include "device/Clfunctiondisk.h"
#include "device/Clkelvoradisklist.h"
#include "device/Kelvoradiskmaputil.h"
#include "device/Tclwindiskdrivemap.h"
#include "format/Frmformat.h"
#include "format/Frmformatmain.h"
#include "ui/Application.h"
#include "ui/Combobox.h"
#include "ui/Label.h"

clFormat32PageList* Format32PageList = nullptr;

namespace {

const uint32_t kVersion = 20021;
enum : int { kMsgClose = 20006, kMsgDrive = 20007, kMsgDisk = 20008, kMsgStart = 20015, kMsgWholeDisk = 20106 };

// Widens the name byte by byte, which suits plain ASCII such as "X:". A drive without a name gets
// an empty text. SortDriveItems orders the items by this text.
std::wstring DriveItemText(clDrive* drive) {
  const char* name = drive->GetDeviceName();
  return name ? std::wstring(name, name + strlen(name)) : L"";
}

// Null as long as there is no disk-drive map, so callers test the result before walking it.
clDriveList* MapDrives() { return DiskDriveMap() ? DriveMapNode(DiskDriveMap()->Tree()) : nullptr; }

}  // namespace

clFormat32PageList::clFormat32PageList() {
  Format32PageList = this;
  SetVersion(kVersion);
}

clFormat32PageList::~clFormat32PageList() {
  // The dialog belongs to Application, not to this object, and may outlive it; its closure must
  // not keep pointing here.
  if (FormFormat) FormFormat->OnRunningChanged = nullptr;
  if (Format32PageList == this) Format32PageList = nullptr;
}

bool clFormat32PageList::Initialize() {
  if (!clCustomMainPageList::Initialize()) return false;
  const std::string version = GetVersionText();
  if (VersionLabel()) VersionLabel()->SetCaption(std::wstring(version.begin(), version.end()));
  if (FormFormatMain) FormFormatMain->OnActivate = TNotifyEvent(this, &clFormat32PageList::OnFirstActivate);
  return true;
}

bool clFormat32PageList::CheckSystem() { return CheckSystemSupported(); }

// Returns false at the first control that cannot be created. FormFormatMain and Application must
// exist before the call, since they become the owners of what is made here.
bool clFormat32PageList::CreateForms() {
  TFormFormatMain* main = FormFormatMain;
  if (!main || !Application) return false;
  FormFormat = new (std::nothrow) TFormFormat(Application);
  if (!FormFormat || !FormFormat->CreateButtons()) return false;
  FormFormat->OnRunningChanged = TNotifyEvent(this, &clFormat32PageList::OnFormatRunning);

  startButton_ = CreateLabelButton(main);
  closeButton_ = CreateLabelButton(main);
  if (!startButton_ || !closeButton_) return false;
  // Both buttons sit 16 below the drive combo: with a top of 100 and a height of 24 they start at
  // 140. Start spans 50 to 150 and Close begins at 180, which leaves a gap of 30.
  const int top = main->ComboDrive->Top() + main->ComboDrive->Height() + 16;
  startButton_->SetButtonTop(top);
  startButton_->SetButtonWidth(100);
  startButton_->SetButtonLeft(50);
  startButton_->OnClick = TNotifyEvent(this, &clFormat32PageList::MainStartClick);
  closeButton_->SetButtonTop(top);
  closeButton_->SetButtonWidth(100);
  closeButton_->SetButtonLeft(180);
  closeButton_->OnClick = TNotifyEvent(this, &clFormat32PageList::MainCloseClick);
  main->ComboDisk->OnChange = TNotifyEvent(this, &clFormat32PageList::FillDriveCombo);
  main->ComboDisk->Clear();
  main->ComboDrive->Clear();
  // Nothing can be formatted yet; the first item that AddDriveEntry lists enables the button.
  SetStartEnabled(false);

  if (!CreateVersionLabel(main)) return false;
  VersionLabel()->SetTop(40);
  VersionLabel()->SetLeft(240);
  return true;
}

void clFormat32PageList::ApplyLanguage() {
  TFormFormatMain* main = FormFormatMain;
  if (!main) return;
  const BYTE charset = GetMsgCharset();
  main->Font()->SetCharset(charset);
  for (TControl* control : {static_cast<TControl*>(startButton_), static_cast<TControl*>(closeButton_),
                            static_cast<TControl*>(main->LblDisk), static_cast<TControl*>(main->LblDrive),
                            static_cast<TControl*>(main->ComboDrive)}) {
    // The two buttons are null until CreateForms has made them.
    if (control) control->Font()->SetCharset(charset);
  }
  if (closeButton_) closeButton_->SetCaption(GetMsgOrEmpty(kMsgClose));
  if (startButton_) startButton_->SetCaption(GetMsgOrEmpty(kMsgStart));
  main->LblDisk->SetCaption(GetMsgOrEmpty(kMsgDisk));
  main->LblDrive->SetCaption(GetMsgOrEmpty(kMsgDrive));
}

bool clFormat32PageList::CreateDiskList() {
  auto* list = new (std::nothrow) clKelvoraDiskList;
  // Passed on even when the allocation failed, so that the base class then holds null and the
  // result tells the caller.
  SetDiskList(list);
  return list != nullptr;
}

void clFormat32PageList::OnFirstActivate(TObject* sender) {
  // Unhooked before the work, so that this runs for the first activation only and cannot be
  // entered again by an activation during the fill.
  if (FormFormatMain) FormFormatMain->OnActivate = nullptr;
  FillDriveCombo();
  clCustomMainPageList::OnFirstActivate(sender);
}

void clFormat32PageList::SetStartEnabled(bool enabled) {
  if (startButton_) startButton_->SetButtonEnabled(enabled);
}

clFunctionDisk* clFormat32PageList::SelectedDiskEntry() const {
  TComboBox* combo = FormFormatMain ? FormFormatMain->ComboDisk : nullptr;
  if (!combo || combo->ItemIndex() < 0) return nullptr;
  // The cast relies on OnDiskEntryAdded being the one place that adds items to this combo, with a
  // clFunctionDisk as the object.
  return static_cast<clFunctionDisk*>(combo->Objects(combo->ItemIndex()));
}

// Null has two meanings: nothing is selected, or "Whole Disk" is, whose item object is null.
clDrive* clFormat32PageList::SelectedDrive() const {
  TTntComboBox* combo = FormFormatMain ? FormFormatMain->ComboDrive : nullptr;
  if (!combo || combo->ItemIndex() < 0) return nullptr;
  return static_cast<clDrive*>(combo->Objects(combo->ItemIndex()));
}

void clFormat32PageList::OnDiskEntryAdded(clFunctionDisk* entry) {
  TComboBox* combo = FormFormatMain ? FormFormatMain->ComboDisk : nullptr;
  if (!combo || !entry || combo->IndexOfObject(entry) >= 0) return;
  const char* name = entry->GetFriendlyName();
  combo->AddItem(name ? name : "", entry);
  // Only the first disk selects itself; later arrivals leave the user's choice and the drive list
  // alone.
  if (combo->ItemIndex() < 0) {
    combo->SetItemIndex(0);
    FillDriveCombo();
  }
}

void clFormat32PageList::OnDiskEntryRemoving(clFunctionDisk* entry) {
  TComboBox* combo = FormFormatMain ? FormFormatMain->ComboDisk : nullptr;
  if (!combo) return;
  const int index = combo->IndexOfObject(entry);
  if (index < 0) return;
  // Read before the delete, which shifts the indexes and can drop the selection.
  const bool selected = combo->ItemIndex() == index;
  combo->Delete(index);
  if (!selected) return;
  if (combo->ItemIndex() < 0 && combo->Count() > 0) combo->SetItemIndex(0);
  // With no disk left this empties the drive list and disables Start.
  FillDriveCombo();
}

void clFormat32PageList::FillDriveCombo(TObject*) {
  TTntComboBox* combo = FormFormatMain ? FormFormatMain->ComboDrive : nullptr;
  if (!combo) return;
  // Cleared and disabled before the checks, so that an early return leaves an empty list with no
  // usable Start.
  combo->Clear();
  SetStartEnabled(false);
  clFunctionDisk* entry = SelectedDiskEntry();
  if (!entry || !entry->RealDisk()) return;
  // Added first, so that "Whole Disk" becomes item 0 and the initial selection.
  AddDriveEntry(nullptr);
  if (clDriveList* drives = MapDrives()) {
    for (clDrive* drive = drives->First(); drive; drive = static_cast<clDrive*>(drive->Next())) {
      if (drive->GetDisk() == entry->RealDisk()) AddDriveEntry(drive);
    }
  }
}

void clFormat32PageList::AddDriveEntry(clDrive* drive) {
  TTntComboBox* combo = FormFormatMain ? FormFormatMain->ComboDrive : nullptr;
  // A null drive is looked up like any other object, so "Whole Disk" is listed once too.
  if (!combo || combo->IndexOfObject(drive) >= 0) return;
  combo->AddItem(drive ? DriveItemText(drive) : GetMsgOrEmpty(kMsgWholeDisk), drive);
  // Letters may arrive in any order; the list shows them in letter order.
  if (drive) SortDriveItems();
  if (combo->ItemIndex() < 0) combo->SetItemIndex(0);
  SetStartEnabled(true);
}

// Rebuilds the combo from a sorted copy: "Whole Disk", "F:", "E:" becomes "Whole Disk", "E:",
// "F:". The caller must have checked FormFormatMain.
void clFormat32PageList::SortDriveItems() {
  TTntComboBox* combo = FormFormatMain->ComboDrive;
  std::vector<std::pair<std::wstring, void*>> items;
  for (int i = 0; i < combo->Count(); ++i) items.emplace_back(combo->Items(i), combo->Objects(i));
  // "Whole Disk" (no object) stays first.
  auto drives = std::stable_partition(items.begin(), items.end(), [](const auto& item) { return !item.second; });
  // In order already, so the combo and its selection stay untouched.
  if (std::is_sorted(drives, items.end())) return;
  std::sort(drives, items.end());
  // The selection is remembered by object, because its index may change. A null object is a real
  // selection ("Whole Disk"), hence the separate flag for whether anything was selected.
  void* selected = combo->ItemIndex() >= 0 ? combo->Objects(combo->ItemIndex()) : nullptr;
  const bool anySelected = combo->ItemIndex() >= 0;
  combo->Clear();
  for (const auto& item : items) combo->AddItem(item.first, item.second);
  if (anySelected) combo->SetItemIndex(combo->IndexOfObject(selected));
}

// True means the drive belongs to the selected disk, even if it was listed before; drives of other
// disks appear when FillDriveCombo runs for their disk.
bool clFormat32PageList::OnDriveArrival(clDrive* drive) {
  clFunctionDisk* entry = SelectedDiskEntry();
  if (!drive || !entry || !entry->RealDisk() || drive->GetDisk() != entry->RealDisk()) return false;
  AddDriveEntry(drive);
  return true;
}

bool clFormat32PageList::OnDriveRemoval(clDrive* drive) {
  TTntComboBox* combo = FormFormatMain ? FormFormatMain->ComboDrive : nullptr;
  if (!combo || !drive) return false;
  const int index = combo->IndexOfObject(drive);
  if (index < 0) return false;
  combo->Delete(index);
  // "Whole Disk" is not selected in place of the removed drive, as the next Start would then be
  // aimed at the entire disk.
  if (combo->ItemIndex() < 0) SetStartEnabled(false);
  return true;
}

void clFormat32PageList::MainStartClick(TObject*) {
  if (!FormFormat) return;
  clDrive* drive = SelectedDrive();
  // The disk is looked up only without a drive. Since an empty selection also gives a null drive,
  // Start has to stay disabled while nothing is selected, or a click would mean the whole disk.
  clFunctionDisk* entry = drive ? nullptr : SelectedDiskEntry();
  if (!drive && (!entry || !entry->RealDisk())) return;
  // No synchronisation while the dialog holds the map's disk: nothing it uses is deleted.
  SetMapTimerAttached(false);
  if (drive) {
    FormFormat->ShowForDrive(drive);
  } else {
    FormFormat->ShowForDisk(entry->RealDisk());
  }
  // Pairs with the detach above; a return added between the two would leave the map without its
  // timer.
  SetMapTimerAttached(true);
}

void clFormat32PageList::MainCloseClick(TObject*) {
  if (FormFormatMain) FormFormatMain->Close();
}

// Called when the dialog's running state changes; it reads the state anew, so one handler serves
// both start and end.
void clFormat32PageList::OnFormatRunning(TObject*) { SetRunInProgress(FormFormat && FormFormat->Running()); }
