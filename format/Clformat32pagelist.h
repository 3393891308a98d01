// Gravolt's page list: the application object of the format program. It runs the
// common start-up and the main window's device side (clCustomMainPageList) without
// pages and without a splash, creates the format dialog and the main window's buttons,
// and keeps the main window's two lists in step with the product disks: the disk list
// holds one item per product disk (never the system disk), the drive list "Whole Disk"
// and then the selected disk's drive letters in letter order. Start opens the format
// dialog for the selected drive, else for the selected disk; while the dialog is shown
// the map timer's tick is detached, and while it formats the end of the session is
// refused.
#pragma once

#include "main/shell/Clcustommainpagelist.h"

class TclLabelButton;

class clFormat32PageList : public clCustomMainPageList {
 public:
  // Version 2.00.21.
  clFormat32PageList();
  ~clFormat32PageList() override;

  // The common and device start-up, then the version text and the first-activation hook.
  bool Initialize() override;
  // The format dialog with its buttons, and the main window's Start and Close.
  bool CreateForms() override;
  // The supported Windows versions, no server editions.
  bool CheckSystem() override;
  void ApplyLanguage() override;
  bool CreateDiskList() override;
  void OnFirstActivate(TObject* sender) override;
  void OnDiskEntryRemoving(clFunctionDisk* entry) override;
  void OnDiskEntryAdded(clFunctionDisk* entry) override;
  bool OnDriveArrival(clDrive* drive) override;
  bool OnDriveRemoval(clDrive* drive) override;

  // The drive list for the selected disk: "Whole Disk", then its drives.
  void FillDriveCombo(TObject* sender = nullptr);
  // One item for the drive ("X:"), or "Whole Disk" for none, unless it is listed.
  void AddDriveEntry(clDrive* drive);
  clFunctionDisk* SelectedDiskEntry() const;
  clDrive* SelectedDrive() const;
  void MainStartClick(TObject* sender);
  void MainCloseClick(TObject* sender);

  TclLabelButton* StartButton() const { return startButton_; }
  TclLabelButton* CloseButton() const { return closeButton_; }

 private:
  void SetStartEnabled(bool enabled);
  void OnFormatRunning(TObject* sender);
  // Puts the drive items back in letter order after "Whole Disk", keeping the selection.
  void SortDriveItems();

  TclLabelButton* startButton_ = nullptr;  // owned by the main form
  TclLabelButton* closeButton_ = nullptr;
};

// The program's one page list; null outside the main form's life.
extern clFormat32PageList* Format32PageList;
