// The setup items that act on files, folders and shortcuts: copy a file (a missing
// source is no error: optional side files), write a file from one of the installer's
// resources, make a shortcut, delete a file (up to five attempts) and remove an empty
// folder. The uninstaller never deletes the file it runs from, nor removes its folder.
// 8-bit paths; each DoStep returns 0 or a Win32 error code.
#pragma once

#include <cstdint>
#include <string>

#include "installer/Clsetupitem.h"

// Copies Source to Destination (the key), 1 step. A failed copy leaves the item
// unfinished and returns the error.
class clWinSetupCopyFile : public clSetupItem {
 public:
  clWinSetupCopyFile();

  std::string Source;
  std::string Destination;

  const char* GetStepName() override { return "Copy File"; }
  bool IsSame(clSetupItem* other) override;
  int DoStep() override;
};

// Writes Folder\Name.LNK pointing at Target (key: folder and name), 1 step. The link
// is opened to the Users group only when OpenToUsers is set (the autostart link, which
// every user may then switch off) and it lies outside the all-users folders
// (OpenShortcutToUsers): a link that every user runs stays closed to them.
class clWinSetupCreateShortcut : public clSetupItem {
 public:
  clWinSetupCreateShortcut();

  std::string Folder;
  std::string Name;
  std::string Target;
  bool OpenToUsers = false;

  bool IsSame(clSetupItem* other) override;
  int DoStep() override;
};

// Writes the BINRES resource ResourceId as the file Path (the key), 1 step.
class clWinSetupCreateImage : public clSetupItem {
 public:
  clWinSetupCreateImage();

  std::string Path;
  uint32_t ResourceId = 0;

  bool IsSame(clSetupItem* other) override;
  int DoStep() override;
};

// Deletes the file Path (the key), read-only or not, in up to five attempts, one per
// step; the fifth failure returns its error.
class clWinSetupDeleteFile : public clSetupItem {
 public:
  clWinSetupDeleteFile();

  std::string Path;

  bool IsSame(clSetupItem* other) override;
  int DoStep() override;
};

// Removes the folder Path (the key) when it is empty, 1 step; the item is finished
// whatever the result, and a folder that still holds something returns the error.
class clWinSetupRemoveFolder : public clSetupItem {
 public:
  clWinSetupRemoveFolder();

  std::string Path;

  bool IsSame(clSetupItem* other) override;
  int DoStep() override;
};
