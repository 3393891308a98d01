/*
 * Runs one modal showing of the format dialog, from choosing the target to writing the partition
 * table back. A showing resolves the drive or disk into a region of sectors, hands that region to
 * a fresh engine and enables Start only if this worked. Start runs the engine on the dialog's own
 * thread: the partition entry is cleared first, the region is formatted, and then the table is
 * written again from either the changed or the original layout. Progress notifications pump window
 * messages meanwhile, so Cancel and close requests arrive mid-run and travel through a flag to the
 * step. ReleaseTarget ends each showing by dropping the engine, layouts and volume handle.
 */
#include "format/Frmformat.h"

#include <cstring>
#include <new>

#include "common/Formutil.h"
#include "common/Frmmsgdialog.h"
#include "common/Memutil.h"
#include "common/Msgutil.h"
#include "common/Tcllabelbutton.h"
#include "common/Textutil.h"
#include "device/Cldisk.h"
#include "device/Cldrive.h"
#include "device/Clntdrive.h"
#include "device/Devicefun.h"
#include "device/Storagefun.h"
#include "format/Cldriveformatverify.h"
#include "format/Clwinstep.h"
#include "format/Drivelayoutfun.h"
#include "ui/Application.h"
#include "ui/Bevel.h"
#include "ui/Checkbox.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Specialprogress.h"
#include "ui/Statictext.h"

TFormFormat* FormFormat = nullptr;

namespace {

// Message 20005 has two uses: it is the Close button's caption during a run, and the result for
// which StartClick shows no message.
enum : int {
  kMsgAllocFail = 20031,    // "Allocated memory fail !"
  kMsgInitFail = 20030,     // "Inital fail !"
  kMsgCancelled = 20005,    // also the text "Cancel"
  kMsgClose = 20006,
  kMsgStart = 20015,
  kMsgFormatDrive = 20100,
  kMsgVerifyCluster = 20101,
  kMsgBadSpace = 20102,
  kMsgFreeSpace = 20103,
  kMsgCapacity = 20104,
  kMsgQuickFormat = 20105,
  kMsgWarning = 20110,
  kMsgComplete = 20111,
  kMsgReadFail = 20112,
  kMsgWriteFail = 20113,
};

// The whole disk's partition starts here, after the track that holds the MBR.
const uint64_t kWholeDiskStart = 63;
const uint8_t kTypeFat32Lba = 0x0C, kTypeFat16Small = 0x04, kTypeFat16 = 0x06, kTypeFat16Lba = 0x0E;
// The cylinder field of a partition entry has ten bits, so it numbers cylinders 0 to 1023.
const uint32_t kChsCylinders = 1024;

// Converts in two passes, the first only to learn the length. That length counts the terminator,
// so "abc" gives n = 4 and a string of 3 characters. An n of 0 (failure) or 1 (empty text) gives
// an empty string.
std::wstring Widen(const char* text) {
  if (!text) return L"";
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 1) return L"";
  std::wstring wide(n - 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n);
  return wide;
}

TStaticText* NewValueText(TFormFormat* form, int top) {
  auto* text = new TStaticText(form);
  text->SetBounds(128, top, 169, 17);
  text->SetAlignment(taRightJustify);
  text->SetBorderStyle(sbsSunken);
  text->Font()->SetName(L"Arial");
  text->Font()->SetStyle(fsBold);
  text->SetParent(form);
  return text;
}

// A transparent label in the form's font (CreateTransparentLabel) at a place.
TLabel* NewLabel(TWinControl* form, int left, int top) {
  TLabel* label = CreateTransparentLabel(form);
  label->SetLeft(left);
  label->SetTop(top);
  return label;
}

// The caption of a value row: a box that ends where the value box begins, so that a
// long caption ("Fehlerhafter Speicher") wraps onto a second line instead of running
// under the value; a one-line caption stays centred on the value box.
TLabel* NewRowLabel(TWinControl* form, int valueTop) {
  TLabel* label = CreateTransparentLabel(form);
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  label->SetLayout(tlCenter);
  // With valueTop 192 the box runs from 184 to 216, so its centre at 200 matches the middle of the
  // 17-pixel value box. Its right edge is 124, four pixels short of the value at 128.
  label->SetBounds(16, valueTop - 8, 108, 32);
  return label;
}

uint64_t Sectors(const LARGE_INTEGER& bytes) { return static_cast<uint64_t>(bytes.QuadPart) / 512; }

}  // namespace

// Unknown results fall to the default, so a failure never ends up without a message. StartClick
// stores the returned id in the variable that held the result and compares it with kFormatOk
// again, so no id may equal that value.
int FormatErrorToMessageId(int result) {
  switch (result) {
    case kFormatOk:
      return 0;
    case kFormatNoMemory:
      return kMsgAllocFail;
    case 3003:  // a read fault as well, though the formatter does not give it
    case kFormatReadFailed:
      return kMsgReadFail;
    case kFormatWriteFailed:
      return kMsgWriteFail;
    case kFormatCancelled:
      return kMsgCancelled;
    default:
      return kMsgInitFail;
  }
}

uint8_t FormattedPartitionType(uint8_t kind, uint64_t start, uint64_t count, uint32_t heads,
                               uint32_t sectorsPerTrack) {
  // Any kind other than FAT16 is typed as FAT32.
  if (kind != kFormatKindFat16) return kTypeFat32Lba;
  if (heads == 0 || sectorsPerTrack == 0) {
    heads = 255;
    sectorsPerTrack = 63;
  }
  // CHS fields reach the sectors below cylinder 1024.
  const uint64_t chsSectors = static_cast<uint64_t>(kChsCylinders) * heads * sectorsPerTrack;
  // With 255 heads and 63 sectors the limit is 1024 * 255 * 63 = 16,450,560 sectors. A region from
  // 63 with 16,450,497 sectors ends exactly there and keeps a CHS type; one more sector gives
  // 0x0E. This test comes before the size test, so a small region far out on the disk is also
  // typed 0x0E.
  if (start + count > chsSectors) return kTypeFat16Lba;
  return count < 65536 ? kTypeFat16Small : kTypeFat16;
}

TFormFormat::TFormFormat(TComponent* owner) : TForm(owner) {
  SetCaption(L"Orvu Utilities FAT32 Format");
  SetBorderStyle(bsSingle);
  SetBorderIcons(0);
  SetClientWidth(314);
  SetClientHeight(413);
  SetColor(clWhite);
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  Font()->SetName(L"MS Sans Serif");
  Font()->SetHeight(-11);

  Image1 = new TImage(this);
  Image1->SetBounds(0, 0, 314, 75);
  Image1->Picture()->LoadFromResourceID(GetModuleHandleW(nullptr), kFormatDialogPictureId);
  Image1->SetParent(this);

  LblFormatDrive = NewLabel(this, 16, 88);
  // Placed on top of the caption for now; ApplyLanguage moves it to the right once the caption's
  // width is known.
  LblDriveName = NewLabel(this, 16, 88);
  LblDriveName->Font()->SetStyle(fsBold);

  LblWarning = new TLabel(this);
  LblWarning->SetAutoSize(false);
  LblWarning->SetWordWrap(true);
  LblWarning->SetTransparent(true);
  LblWarning->SetBounds(16, 112, 281, 57);
  LblWarning->Font()->SetColor(clRed);
  LblWarning->Font()->SetStyle(fsBold);
  LblWarning->SetParent(this);

  LblBad = NewRowLabel(this, 192);
  STextBad = NewValueText(this, 192);
  LblFree = NewRowLabel(this, 224);
  STextFree = NewValueText(this, 224);
  Bevel1 = new TBevel(this);
  Bevel1->SetShape(bsTopLine);
  Bevel1->SetBounds(16, 248, 281, 2);
  Bevel1->SetParent(this);
  LblCapacity = NewRowLabel(this, 264);
  STextCapcity = NewValueText(this, 264);
  LblCluster = NewLabel(this, 19, 288);

  ProgressBar = new TSpecialProgress(this);
  ProgressBar->SetBounds(22, 304, 275, 21);
  ProgressBar->SetBorderStyle(pbsSingle);
  ProgressBar->SetColor(clWhite);
  ProgressBar->SetStartColor(13213357);
  ProgressBar->SetEndColor(8078423);
  ProgressBar->Font()->SetName(L"Arial");
  ProgressBar->Font()->SetStyle(fsBold);
  ProgressBar->SetShowPercent(true);
  ProgressBar->SetParent(this);

  CheckQuickFormat = new TCheckBox(this);
  CheckQuickFormat->SetBounds(16, 336, 281, 17);
  CheckQuickFormat->SetCaption(L"Quick Format");
  CheckQuickFormat->SetChecked(true);
  CheckQuickFormat->SetParent(this);

  OnClose = TCloseEvent(this, &TFormFormat::FormClose);
}

TFormFormat::~TFormFormat() {
  ReleaseTarget();
  // The global is cleared only if it points to this form, so destroying another instance leaves it
  // intact.
  if (FormFormat == this) FormFormat = nullptr;
}

// Kept apart from the constructor so that failure can be returned. Until it has succeeded both
// button pointers may be null, which is why ResetView, ApplyLanguage and ReleaseTarget test them.
bool TFormFormat::CreateButtons() {
  startButton_ = CreateLabelButton(this);
  closeButton_ = CreateLabelButton(this);
  if (!startButton_ || !closeButton_) return false;
  startButton_->SetButtonTop(376);
  startButton_->SetButtonWidth(100);
  startButton_->SetButtonLeft(16);
  closeButton_->SetButtonTop(376);
  closeButton_->SetButtonWidth(100);
  // The width has to be set before this: 314 - 100 - 16 puts the left edge at 198, mirroring
  // Start's margin of 16.
  closeButton_->SetButtonLeft(ClientWidth() - closeButton_->GetButtonWidth() - 16);
  closeButton_->OnClick = TNotifyEvent(this, &TFormFormat::CloseClick);
  SetCancelButton(closeButton_);
  return true;
}

// Start is left disabled and the capacity at "0"; EnableStart changes both only for a resolved
// target. Clearing lastMessage_ here means that a cancelled run, which sets no message, reads as
// 0.
void TFormFormat::ResetView() {
  shownFree_ = shownBad_ = 0;
  cancel_ = 0;
  running_ = 0;
  lastMessage_ = 0;
  if (closeButton_) closeButton_->SetButtonEnabled(true);
  if (startButton_) startButton_->SetButtonEnabled(false);
  CheckQuickFormat->SetEnabled(true);
  CheckQuickFormat->SetChecked(true);
  LblCluster->Hide();
  for (TStaticText* text : {STextBad, STextFree, STextCapcity}) text->SetCaption(L"0");
  ProgressBar->SetPosition(0);
}

void TFormFormat::ApplyLanguage() {
  const BYTE charset = GetMsgCharset();
  Font()->SetCharset(charset);
  for (TControl* control : {static_cast<TControl*>(LblFormatDrive), static_cast<TControl*>(LblWarning),
                            static_cast<TControl*>(startButton_), static_cast<TControl*>(closeButton_),
                            static_cast<TControl*>(LblBad), static_cast<TControl*>(LblFree),
                            static_cast<TControl*>(LblCapacity), static_cast<TControl*>(CheckQuickFormat),
                            static_cast<TControl*>(LblCluster), static_cast<TControl*>(LblDriveName)}) {
    if (control) control->Font()->SetCharset(charset);
  }
  LblFormatDrive->SetCaption(GetMsgOrEmpty(kMsgFormatDrive));
  // The caption and charset must be set first, because the label's width depends on both and
  // differs between languages.
  LblDriveName->SetLeft(LblFormatDrive->Left() + LblFormatDrive->Width() + 16);
  // A long disk name wraps inside the dialog instead of running past its edge.
  LblDriveName->SetMaxWidth(ClientWidth() - LblDriveName->Left() - 8);
  LblWarning->SetCaption(GetMsgOrEmpty(kMsgWarning));
  if (closeButton_) closeButton_->SetCaption(GetMsgOrEmpty(kMsgClose));
  if (startButton_) startButton_->SetCaption(GetMsgOrEmpty(kMsgStart));
  LblBad->SetCaption(GetMsgOrEmpty(kMsgBadSpace));
  LblFree->SetCaption(GetMsgOrEmpty(kMsgFreeSpace));
  LblCapacity->SetCaption(GetMsgOrEmpty(kMsgCapacity));
  CheckQuickFormat->SetCaption(GetMsgOrEmpty(kMsgQuickFormat));
}

// Needs the engine that BeginShowing creates. The region is kept here too, since the partition
// entry and its type are worked out from the same start and count, in sectors.
void TFormFormat::SetDisk(clDisk* disk, uint64_t start, uint64_t count) {
  disk_ = disk;
  regionStart_ = start;
  regionCount_ = count;
  engine_->SetTarget(disk, start, count);
}

bool TFormFormat::BeginShowing(const std::wstring& name) {
  // Whatever an earlier showing held goes first, so its layout and engine cannot leak or mix with
  // the new target.
  ReleaseTarget();
  ResetView();
  ApplyLanguage();
  LblDriveName->SetCaption(name);
  engine_ = new (std::nothrow) clDriveFormatVerify;
  if (!engine_) {
    ShowErrorMsg(GetMsg(kMsgAllocFail));
    return false;
  }
  return true;
}

// An unresolved target still returns true: the dialog opens with Start disabled. False is kept for
// a null drive or a missing engine.
bool TFormFormat::PrepareForDrive(clDrive* drive) {
  if (!drive || !BeginShowing(Widen(drive->GetDeviceName()))) return false;
  EnableStart(ResolveVolumeTarget(drive));
  return true;
}

bool TFormFormat::PrepareForDisk(clDisk* disk) {
  if (!disk || !BeginShowing(Widen(disk->GetFriendlyName()))) return false;
  const bool resolved = ResolveWholeDiskTarget(disk);
  // The whole disk has no entry of its own yet; ClearPartitionEntry sets the index to 0 when it
  // builds one.
  partitionIndex_ = -1;
  disk->CloseHandles();
  EnableStart(resolved);
  return true;
}

void TFormFormat::ShowForDrive(clDrive* drive) {
  if (PrepareForDrive(drive)) ShowModal();
  // Runs even when the preparation failed, because that may have left a layout or an engine
  // behind.
  ReleaseTarget();
}

void TFormFormat::ShowForDisk(clDisk* disk) {
  if (PrepareForDisk(disk)) ShowModal();
  ReleaseTarget();
}

void TFormFormat::EnableStart(bool resolved) {
  if (!resolved) return;
  if (const wchar_t* capacity = ByteSizeText(regionCount_ * 512)) STextCapcity->SetCaption(capacity);
  // The handler is attached only for a resolved target and is taken off again by ReleaseTarget, so
  // a click cannot start a run without one.
  startButton_->OnClick = TNotifyEvent(this, &TFormFormat::StartClick);
  startButton_->SetButtonEnabled(true);
}

// Finds the disk partition behind a volume by matching the volume's extents with the disk's table.
// On failure layout_ may stay set; ReleaseTarget frees it.
bool TFormFormat::ResolveVolumeTarget(clDrive* drive) {
  clDisk* disk = drive ? drive->GetDisk() : nullptr;
  auto* volume = dynamic_cast<clNtDrive*>(drive);
  if (!disk || !volume) return false;
  layout_ = ReadDriveLayout(disk);
  if (!layout_) return false;
  // The extents are asked for through the drive's handle, so this has to come before CloseHandles.
  VOLUME_DISK_EXTENTS* extents = GetVolumeDiskExtents(volume->GetHandle());
  // The drive's own handle would keep the volume in use: the lock before the run needs
  // it closed.
  drive->CloseHandles();
  if (!extents) return false;
  partitionIndex_ = FindPartitionIndex(extents, layout_);
  MemFree(extents);
  if (partitionIndex_ < 0) {
    disk->CloseHandles();
    return false;
  }
  const PARTITION_INFORMATION& entry = layout_->PartitionEntry[partitionIndex_];
  SetDisk(disk, Sectors(entry.StartingOffset), Sectors(entry.PartitionLength));
  const char* name = drive->GetDevicePath();
  // An empty name makes LockTargetVolume do nothing.
  volumeName_ = name ? StripDevicePrefix(name) : "";
  disk->CloseHandles();
  return true;
}

bool TFormFormat::ResolveWholeDiskTarget(clDisk* disk) {
  if (!disk) return false;
  // A disk whose table cannot be read is left alone: what it holds is unknown.
  DRIVE_LAYOUT_INFORMATION* read = ReadDriveLayout(disk);
  if (!read) return false;
  // The table is rewritten with its four primary entries, whatever it held.
  layout_ = CopyDriveLayout(read, 4);
  MemFree(read);
  if (!layout_) return false;
  // The region after the first track must be describable by a boot sector.
  const uint64_t sectors = disk->GetSectorCount();
  // The first test also keeps the subtraction from wrapping below zero. 63 sectors are refused and
  // 64 leave a region of one; the largest disk accepted has 63 + 4,294,967,295 = 4,294,967,358
  // sectors, as the region's count must fit in 32 bits.
  if (sectors <= kWholeDiskStart || sectors - kWholeDiskStart > 0xFFFFFFFFull) return false;
  SetDisk(disk, kWholeDiskStart, sectors - kWholeDiskStart);
  volumeName_.clear();
  wholeDisk_ = true;
  return true;
}

void TFormFormat::SetRunning(bool running) {
  // The flag changes before the event fires, so a handler that asks Running gets the new state.
  running_ = running ? 1 : 0;
  OnRunningChanged(this);
}

void TFormFormat::LockTargetVolume() {
  if (volumeName_.empty()) return;
  volumeLock_ = OpenStorageDevice(volumeName_.c_str());
  // A volume that cannot be opened does not stop the run; the handle stays invalid and
  // UnlockTargetVolume then has nothing to close.
  if (volumeLock_ == INVALID_HANDLE_VALUE) return;
  // Without the lock (the volume in use elsewhere) the dismount still takes the file
  // system off the volume, so that nothing it caches is written over the new one.
  LockVolume(volumeLock_);
  DismountVolume(volumeLock_);
}

void TFormFormat::UnlockTargetVolume() {
  // Closing the handle also gives up the volume lock. Resetting it afterwards lets both StartClick
  // and ReleaseTarget call this without closing it twice.
  if (volumeLock_ != INVALID_HANDLE_VALUE) CloseDevice(volumeLock_);
  volumeLock_ = INVALID_HANDLE_VALUE;
}

void TFormFormat::StartClick(TObject*) {
  auto* step = new (std::nothrow) clWinStep;
  if (!step) {
    ShowErrorMsg(GetMsg(kMsgAllocFail));
    return;
  }
  // The run pumps messages, so both controls are disabled before it begins; otherwise a second
  // click could start a run inside this one.
  startButton_->SetButtonEnabled(false);
  CheckQuickFormat->SetEnabled(false);
  // A cancel request left from before would stop the new run at its first progress notification.
  cancel_ = 0;
  SetRunning(true);
  closeButton_->SetCaption(GetMsgOrEmpty(kMsgCancelled));

  engine_->SetStep(step);
  engine_->SetVerify(!CheckQuickFormat->Checked());
  step->Reset();
  step->OnStepUpdate = TStepEvent(this, &TFormFormat::OnFormatProgress);

  int rc;
  // The volume is locked and dismounted before its entry is cleared, and stays held until the
  // table has been written again.
  LockTargetVolume();
  if (!ClearPartitionEntry()) {
    // The table is as it was: nothing is formatted under a partition that still stands.
    rc = kFormatWriteFailed;
  } else {
    rc = engine_->PrepareDriveFormat();
    if (rc == kFormatOk) rc = engine_->RunDriveFormat(nullptr, 0);
    // Runs after failures and cancellation too. What counts is whether the engine wrote to the
    // region, not whether it finished: once it has, the old entry no longer describes the
    // contents.
    WritePartitionEntry(engine_->Written());
  }
  UnlockTargetVolume();

  // The engine lets go of the step before it is deleted, since the engine lives on until
  // ReleaseTarget.
  engine_->SetStep(nullptr);
  if (rc != kFormatOk) {
    rc = FormatErrorToMessageId(rc);
  } else {
    step->Finish();
  }
  step->OnStepUpdate = nullptr;
  delete step;
  // Must come before Close below, because FormClose refuses to close while the running flag is
  // set.
  SetRunning(false);
  CheckQuickFormat->SetEnabled(true);
  startButton_->SetButtonEnabled(true);
  closeButton_->SetCaption(GetMsgOrEmpty(kMsgClose));

  if (rc == kFormatOk) {
    LblCluster->Hide();
    lastMessage_ = kMsgComplete;
    ShowInfoMsg(GetMsg(kMsgComplete));
  } else if (rc != kMsgCancelled) {
    lastMessage_ = rc;
    ShowErrorMsg(GetMsg(rc));
  }
  Close();
}

void TFormFormat::CloseClick(TObject*) {
  if (running_) {
    cancel_ = 1;  // handed to the step at the next progress notification
    return;
  }
  Close();
}

void TFormFormat::FormClose(TObject*, TCloseAction& action) {
  // The dialog stays while a run is in progress; closing it asks the run to stop.
  if (running_) {
    cancel_ = 1;
    action = caNone;
  }
}

void TFormFormat::OnFormatProgress(clWinStep* step) {
  // Notifications without a change end here, before any repainting or message pumping. Clearing
  // the flag makes each change count once.
  if (!engine_ || !step || !step->Changed) return;
  step->Changed = false;
  const uint64_t free = engine_->FreeSectors(), bad = engine_->BadSectors();
  if (free != shownFree_) {
    shownFree_ = free;
    if (const wchar_t* text = ByteSizeText(free * 512)) STextFree->SetCaption(text);
  }
  if (bad != shownBad_) {
    shownBad_ = bad;
    if (const wchar_t* text = ByteSizeText(bad * 512)) STextBad->SetCaption(text);
  }
  // Data clusters are numbered from 2, so 0 can stand for no verify in progress.
  if (engine_->CurrentVerifyCluster() != 0) {
    // Both numbers are passed as 32-bit values, the size that %lu reads on Windows.
    const wchar_t* text = WFormatStrIntInt(L"%s %lu / %lu", GetMsgOrEmpty(kMsgVerifyCluster),
                                           engine_->CurrentVerifyCluster(),
                                           static_cast<uint32_t>(engine_->ClusterEnd()));
    LblCluster->SetCaption(text ? text : L"");
    LblCluster->Show();
  } else {
    LblCluster->Hide();
  }
  ProgressBar->SetPosition(static_cast<int>(step->Percent));
  if (Application) Application->ProcessMessages();
  // Tested after the messages are pumped, so a Cancel click handled just now reaches the step in
  // this same notification.
  if (cancel_) step->Cancel = true;
}

// Writes a table without the target's entry and prepares the two layouts that WritePartitionEntry
// chooses from: original_ for putting back, layout_ for the formatted result. False means that
// StartClick formats nothing.
bool TFormFormat::ClearPartitionEntry() {
  if (!layout_ || layout_->PartitionCount < 4 || !engine_ || !disk_) return false;
  MemFree(original_);
  // The snapshot has to be taken before the whole-disk branch below changes layout_.
  original_ = CopyDriveLayout(layout_, 0);
  if (!original_) return false;
  if (!wholeDisk_ && partitionIndex_ < 0) return false;
  DRIVE_LAYOUT_INFORMATION* copy = CopyDriveLayout(layout_, 0);
  if (!copy) return false;
  if (!wholeDisk_) {
    // The volume's entry alone is emptied; the kept layout keeps it for the way back.
    PARTITION_INFORMATION& entry = copy->PartitionEntry[partitionIndex_];
    memset(&entry, 0, sizeof(entry));
    // Set after the memset, which would wipe it. The system writes only entries that carry this
    // mark, so an emptied entry without it would stay on the disk.
    entry.RewritePartition = TRUE;
  } else {
    // The whole disk: the four primary entries emptied, and the new partition from the
    // start of the region to the end of the disk is the kept layout's only entry.
    copy->PartitionCount = 4;
    layout_->PartitionCount = 4;
    for (int i = 0; i < 4; ++i) {
      memset(&copy->PartitionEntry[i], 0, sizeof(PARTITION_INFORMATION));
      copy->PartitionEntry[i].RewritePartition = TRUE;
      memset(&layout_->PartitionEntry[i], 0, sizeof(PARTITION_INFORMATION));
      layout_->PartitionEntry[i].RewritePartition = TRUE;
    }
    PARTITION_INFORMATION& entry = layout_->PartitionEntry[0];
    // Partition offsets and lengths are in bytes: the start at sector 63 becomes 32,256. The type
    // stays 0 until the run shows which FAT was written.
    entry.StartingOffset.QuadPart = static_cast<LONGLONG>(regionStart_ * 512);
    entry.PartitionLength.QuadPart = static_cast<LONGLONG>(regionCount_ * 512);
    entry.HiddenSectors = static_cast<DWORD>(regionStart_);
    entry.PartitionNumber = 1;
    entry.BootIndicator = TRUE;
    // WritePartitionEntry does nothing for a negative index, so the new entry's place is recorded
    // here.
    partitionIndex_ = 0;
  }
  const bool written = WriteDriveLayout(disk_, copy);
  MemFree(copy);
  return written;
}

void TFormFormat::WritePartitionEntry(bool written) {
  if (!layout_ || partitionIndex_ < 0 || !disk_ || !engine_) return;
  if (written) {
    PARTITION_INFORMATION& entry = layout_->PartitionEntry[partitionIndex_];
    // The type depends on the FAT kind the engine chose, so it can be filled in only after the
    // run.
    entry.PartitionType = FormattedPartitionType(engine_->Kind(), regionStart_, regionCount_,
                                                 disk_->TracksPerCylinder(), disk_->SectorsPerTrack());
    entry.RecognizedPartition = TRUE;
    entry.RewritePartition = TRUE;
    WriteDriveLayout(disk_, layout_);
  } else if (original_) {
    // Nothing was formatted: the entries the run cleared come back as they were.
    if (wholeDisk_) {
      // The snapshot holds the entries as they were read, so each one the run cleared must be
      // marked for writing before it can come back.
      for (DWORD i = 0; i < 4; ++i) original_->PartitionEntry[i].RewritePartition = TRUE;
    } else {
      original_->PartitionEntry[partitionIndex_].RewritePartition = TRUE;
    }
    WriteDriveLayout(disk_, original_);
  }
  // The system reads the new table back.
  MemFree(ReadDriveLayout(disk_));
  disk_->CloseHandles();
}

// Called before and after each showing and by the destructor, so each pointer is nulled once
// released. The disk belongs to the map and is only forgotten here, not deleted.
void TFormFormat::ReleaseTarget() {
  UnlockTargetVolume();
  delete engine_;
  engine_ = nullptr;
  MemFree(layout_);
  layout_ = nullptr;
  MemFree(original_);
  original_ = nullptr;
  partitionIndex_ = -1;
  wholeDisk_ = false;
  disk_ = nullptr;
  regionStart_ = regionCount_ = 0;
  volumeName_.clear();
  if (startButton_) startButton_->OnClick = nullptr;
}

// The handler is tested as well, since an enabled button without one would do nothing.
bool TFormFormat::StartEnabled() const { return startButton_ && startButton_->Enabled() && startButton_->OnClick; }
