// The format dialog of Gravolt: formats one target of a product disk, a drive letter
// (the volume's partition) or the whole disk (one partition from sector 63 to the end).
// It turns the target into a region of the disk, shows its capacity under a warning,
// lets the user choose Quick Format (no cluster verify), and on Start runs the
// formatter with a progress step, showing free and bad space, the verify's cluster and
// the percentage, with Close turned into Cancel. The dialog closes after every run and
// reports the result by message.
//
// The partition table around a run:
// - Before: a volume is locked and dismounted (the drive's own handle closed first, so
//   that the lock can be had), so that its file system writes nothing back over the new
//   one; then the target's partition entry is cleared (the whole disk: its four primary
//   entries). A run whose entry cannot be cleared does not start.
// - After: the entry is written back typed for what was written: 0x0C for FAT32; for
//   FAT16 0x04 (0x06 from 65,536 sectors on), or 0x0E where the region ends beyond the
//   reach of CHS addressing. A run that wrote nothing puts the original entries back.
// - Every layout sent says exactly how many entries it carries.
//
// A whole disk is formatted only when its partition table can be read and its size
// leaves a region that a boot sector can describe (63 < sectors < 2^32 + 63); a volume
// only when its first extent matches an entry of the disk's table. Otherwise Start stays
// disabled and only Close works.
//
// The dialog holds the map's disk object for the length of one showing: its owner
// detaches the map timer's tick meanwhile, so the object is not deleted under the run;
// a disk that is pulled out makes the run fail with a write error.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <string>

#include "ui/Form.h"

class TBevel;
class TCheckBox;
class TImage;
class TLabel;
class TSpecialProgress;
class TStaticText;
class TclLabelButton;
class clDisk;
class clDrive;
class clDriveFormatVerify;
class clWinStep;

// The bitmap at the top of the dialog.
constexpr int kFormatDialogPictureId = 21391;

// The message of a formatter result: 0 none, 3002 20031, 3003 and 3004 20112, 3005
// 20113, 3006 20005 (cancelled, never shown), anything else 20030.
int FormatErrorToMessageId(int result);
// The partition type of a formatted region: 0x0C for the FAT32 kind; for FAT16 0x04
// below 65,536 sectors, 0x06 from there on, 0x0E when the region ends beyond what CHS
// addressing reaches with the disk's geometry (255 heads, 63 sectors without one).
uint8_t FormattedPartitionType(uint8_t kind, uint64_t start, uint64_t count, uint32_t heads,
                               uint32_t sectorsPerTrack);

class TFormFormat : public TForm {
 public:
  explicit TFormFormat(TComponent* owner);
  ~TFormFormat() override;

  TImage* Image1 = nullptr;
  TLabel* LblFormatDrive = nullptr;
  TLabel* LblDriveName = nullptr;
  TLabel* LblWarning = nullptr;
  TLabel* LblBad = nullptr;
  TStaticText* STextBad = nullptr;
  TLabel* LblFree = nullptr;
  TStaticText* STextFree = nullptr;
  TBevel* Bevel1 = nullptr;
  TLabel* LblCapacity = nullptr;
  TStaticText* STextCapcity = nullptr;
  TLabel* LblCluster = nullptr;
  TSpecialProgress* ProgressBar = nullptr;
  TCheckBox* CheckQuickFormat = nullptr;

  // The Start and Close buttons; false when they cannot be made.
  bool CreateButtons();
  void ResetView();
  void ApplyLanguage();
  // Format one volume, or the whole disk (the map's disk object); both return when the
  // dialog has closed.
  void ShowForDrive(clDrive* drive);
  void ShowForDisk(clDisk* disk);
  // A showing without its modal loop: the view reset, the texts, the engine and the
  // target, Start enabled when the target resolved. False when the dialog cannot be
  // shown at all (no target object, or no engine: message 20031).
  bool PrepareForDrive(clDrive* drive);
  bool PrepareForDisk(clDisk* disk);

  void StartClick(TObject* sender);
  void CloseClick(TObject* sender);
  void OnFormatProgress(clWinStep* step);

  TclLabelButton* StartButton() const { return startButton_; }
  TclLabelButton* CloseButton() const { return closeButton_; }
  bool Running() const { return running_ != 0; }
  bool StartEnabled() const;
  // Called when a run starts and when it ends (Running tells which).
  TNotifyEvent OnRunningChanged;

  // The target of the showing, for its owner and the tests.
  clDriveFormatVerify* Engine() const { return engine_; }
  const DRIVE_LAYOUT_INFORMATION* Layout() const { return layout_; }
  int PartitionIndex() const { return partitionIndex_; }
  uint64_t RegionStart() const { return regionStart_; }
  uint64_t RegionCount() const { return regionCount_; }
  // The message shown at the end of the last run (0: none), for the tests.
  int LastMessage() const { return lastMessage_; }

  // The steps of a showing and a run; public for the tests.
  bool ResolveVolumeTarget(clDrive* drive);
  bool ResolveWholeDiskTarget(clDisk* disk);
  bool ClearPartitionEntry();
  void WritePartitionEntry(bool written);
  void ReleaseTarget();

 private:
  void FormClose(TObject* sender, TCloseAction& action);
  bool BeginShowing(const std::wstring& name);
  void EnableStart(bool resolved);
  void SetRunning(bool running);
  // Locks and dismounts the target volume through a handle of its own; nothing for the
  // whole disk.
  void LockTargetVolume();
  void UnlockTargetVolume();
  void SetDisk(clDisk* disk, uint64_t start, uint64_t count);

  TclLabelButton* startButton_ = nullptr;
  TclLabelButton* closeButton_ = nullptr;
  clDriveFormatVerify* engine_ = nullptr;
  DRIVE_LAYOUT_INFORMATION* layout_ = nullptr;    // as kept and changed for the run
  DRIVE_LAYOUT_INFORMATION* original_ = nullptr;  // as read, to put back
  int partitionIndex_ = -1;
  bool wholeDisk_ = false;
  clDisk* disk_ = nullptr;  // the map's; not owned
  uint64_t regionStart_ = 0;
  uint64_t regionCount_ = 0;
  std::string volumeName_;  // the volume's device name, for its lock
  HANDLE volumeLock_ = INVALID_HANDLE_VALUE;
  uint64_t shownFree_ = 0;
  uint64_t shownBad_ = 0;
  uint8_t running_ = 0;
  uint8_t cancel_ = 0;
  int lastMessage_ = 0;
};

// The program's one format dialog; null until start-up creates it.
extern TFormFormat* FormFormat;
