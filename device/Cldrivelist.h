// The drive letters of the PC (kind 2), one drive object per letter in use. The list
// follows letter masks (26-bit: bit 0 is A:, bit 25 is Z:) from GetLogicalDrives and from
// the volume broadcasts that the device map hands it, and keeps the system drive: the
// drive of the Windows folder's letter.
//
// A letter that goes leaves its drive marked removed (the map reports and deletes it);
// a letter that comes back, or whose drive type changed, gets a new drive object. The
// system drive is forgotten when its drive is removed by its letter or deleted, so the
// list never hands out a deleted drive.
#pragma once

#include <cstdint>

#include "device/Cldevicelist.h"
#include "device/Cldrive.h"

class clDriveList : public clDeviceList {
 public:
  clDriveList() { SetKind(kKindDrive); }
  const char* GetName() override { return "Drive List"; }
  // Forgets the system drive when that drive is deleted.
  void Delete(clDevice* device) override;

  clDrive* First() const { return static_cast<clDrive*>(clDeviceList::First()); }
  // The present drive of exactly that letter, or null.
  clDrive* FindByLetter(char letter) const;
  // A new drive for the letter (upper-cased), initialised and closed again, or null:
  // when a present drive has the letter and keeps its drive type, when the letter is not
  // A to Z, or when no drive can be made.
  clDrive* AddLetter(char letter);
  // The present drive of the letter is marked removed and the list changed.
  void RemoveLetter(char letter);
  // The present drive of the letter closes its handles, or takes note of a medium that
  // came or went.
  void CloseLetter(char letter);
  void MediaArrivedLetter(char letter);
  void MediaRemovedLetter(char letter);

  // AddLetter for every set bit and RemoveLetter for every clear bit, A: to Z:.
  void SyncMask(uint32_t mask);
  // The letter operation for every set bit only.
  void AddMask(uint32_t mask);
  void RemoveMask(uint32_t mask);
  void CloseMask(uint32_t mask);
  void MediaArrivedMask(uint32_t mask);
  void MediaRemovedMask(uint32_t mask);

  // The Windows folder's letter (0: none known) and its present drive, or null.
  char SystemDriveLetter() const { return static_cast<char>(systemDriveLetter_); }
  clDrive* SystemDrive() const { return systemDrive_; }

 protected:
  void SetSystemDriveLetter(char letter) { systemDriveLetter_ = static_cast<uint8_t>(letter); }

 private:
  // Calls the operation with the letter of every set bit of the mask, A: to Z:.
  template <class Operation>
  void ForEachLetter(uint32_t mask, Operation operation);

  uint8_t systemDriveLetter_ = 0;
  clDrive* systemDrive_ = nullptr;
};

// The drive list of the running Windows family: a clNtDriveList on the NT family, a
// clW98DriveList otherwise; null when it cannot be made.
clDriveList* NewDriveList();
