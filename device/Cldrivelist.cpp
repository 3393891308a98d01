/*
 * Keeps at most one present drive per letter and turns letter masks into calls for single letters.
 * Lookups skip drives marked removed, so an old removed object and its present successor can be in
 * the list together. The system drive pointer is set when its letter is added and cleared when
 * that drive is removed by letter or deleted.
 */
#include "device/Cldrivelist.h"

#include <cctype>
#include <new>

#include "common/Winverutil.h"
#include "device/Clntdrivelist.h"
#include "device/Clw98drivelist.h"

clDriveList* NewDriveList() {
  if (IsWindowsNt()) return new (std::nothrow) clNtDriveList();
  return new (std::nothrow) clW98DriveList();
}

void clDriveList::Delete(clDevice* device) {
  // The pointer is cleared before the base call, after which the device may no longer exist.
  if (device && device == systemDrive_) systemDrive_ = nullptr;
  clDeviceList::Delete(device);
}

clDrive* clDriveList::FindByLetter(char letter) const {
  for (clDrive* d = First(); d; d = static_cast<clDrive*>(d->Next())) {
    // Drives store upper-case letters, so a lower-case argument finds nothing; AddLetter converts
    // its letter before searching.
    if (!d->IsRemoved() && d->Letter() == letter) return d;
  }
  return nullptr;
}

clDrive* clDriveList::AddLetter(char letter) {
  letter = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
  if (letter < 'A' || letter > 'Z') return nullptr;
  if (clDrive* listed = FindByLetter(letter)) {
    listed->CheckDriveType();
    // CheckDriveType may be overridden to mark the drive removed when its type changed. Only then
    // is a successor made; a drive still present keeps the letter.
    if (!listed->IsRemoved()) return nullptr;
  }
  auto* drive = static_cast<clDrive*>(AddNewDevice());
  if (!drive) return nullptr;
  // The letter goes in before Initialize because the device name and root path are null without
  // one.
  drive->SetLetter(letter);
  drive->Initialize();
  drive->CloseHandles();
  // The letter is upper case here, but SetSystemDriveLetter stores its argument unchanged, so it
  // matches only if given in upper case.
  if (letter == SystemDriveLetter()) systemDrive_ = drive;
  return drive;
}

void clDriveList::RemoveLetter(char letter) {
  clDrive* drive = FindByLetter(letter);
  if (!drive) return;
  drive->SetRemoved(1);
  SetChanged(true);
  if (drive == systemDrive_) systemDrive_ = nullptr;
}

void clDriveList::CloseLetter(char letter) {
  if (clDrive* drive = FindByLetter(letter)) drive->CloseHandles();
}

void clDriveList::MediaArrivedLetter(char letter) {
  if (clDrive* drive = FindByLetter(letter)) drive->OnMediaArrived();
}

void clDriveList::MediaRemovedLetter(char letter) {
  if (clDrive* drive = FindByLetter(letter)) drive->OnMediaRemoved();
}

template <class Operation>
void clDriveList::ForEachLetter(uint32_t mask, Operation operation) {
  for (int i = 0; i < 26; ++i) {
    // Mask 0x5 calls the operation with A and then C; bits above 25 are ignored.
    if (mask & (1u << i)) operation(static_cast<char>('A' + i));
  }
}

void clDriveList::SyncMask(uint32_t mask) {
  for (int i = 0; i < 26; ++i) {
    const char letter = static_cast<char>('A' + i);
    if (mask & (1u << i)) {
      AddLetter(letter);
    } else {
      // A clear bit counts as a letter that is gone, so a mask of 0 marks every present lettered
      // drive removed.
      RemoveLetter(letter);
    }
  }
}

void clDriveList::AddMask(uint32_t mask) {
  ForEachLetter(mask, [this](char letter) { AddLetter(letter); });
}

void clDriveList::RemoveMask(uint32_t mask) {
  ForEachLetter(mask, [this](char letter) { RemoveLetter(letter); });
}

void clDriveList::CloseMask(uint32_t mask) {
  ForEachLetter(mask, [this](char letter) { CloseLetter(letter); });
}

void clDriveList::MediaArrivedMask(uint32_t mask) {
  ForEachLetter(mask, [this](char letter) { MediaArrivedLetter(letter); });
}

void clDriveList::MediaRemovedMask(uint32_t mask) {
  ForEachLetter(mask, [this](char letter) { MediaRemovedLetter(letter); });
}
