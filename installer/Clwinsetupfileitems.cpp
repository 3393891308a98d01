/*
 * Carries out the file, folder and shortcut actions, each with its key compared in IsSame. A step
 * returns 0 or an error code, and an item that is already finished returns 0 without acting again.
 * Copy, shortcut and image items finish only on success, so a failed one can be run again.
 */
#include "installer/Clwinsetupfileitems.h"

#include <windows.h>

#include "common/Fileutil.h"
#include "common/Shortcututil.h"
#include "installer/Clsetupapi.h"
#include "installer/Setupfileutil.h"
#include "ui/Pathutil.h"

clWinSetupCopyFile::clWinSetupCopyFile() {
  SetTypeCode(kSetupCopyFile);
  SetTotalSteps(1);
}

bool clWinSetupCopyFile::IsSame(clSetupItem* other) {
  auto* same = SameType<clWinSetupCopyFile>(other);
  // The text is compared exactly, so two spellings of one path count as different items.
  return same && same->Destination == Destination;
}

int clWinSetupCopyFile::DoStep() {
  if (IsFinished()) return 0;
  DWORD rc = CopyFileIfPresent(Destination.c_str(), Source.c_str());
  if (rc == 0) Finish();
  return static_cast<int>(rc);
}

clWinSetupCreateShortcut::clWinSetupCreateShortcut() {
  SetTypeCode(kSetupCreateShortcut);
  SetTotalSteps(1);
}

bool clWinSetupCreateShortcut::IsSame(clSetupItem* other) {
  auto* same = SameType<clWinSetupCreateShortcut>(other);
  return same && same->Folder == Folder && same->Name == Name;
}

int clWinSetupCreateShortcut::DoStep() {
  if (IsFinished()) return 0;
  DWORD rc = CreateShortcut(Target.c_str(), Name.c_str(), Folder.c_str());
  if (rc != 0) return static_cast<int>(rc);
  // The result is not looked at: the item finishes once the link exists, whether or not it was
  // opened to users.
  if (OpenToUsers) OpenShortcutToUsers((Folder + "\\" + Name + ".LNK").c_str());
  Finish();
  return 0;
}

clWinSetupCreateImage::clWinSetupCreateImage() {
  SetTypeCode(kSetupCreateImage);
  SetTotalSteps(1);
}

bool clWinSetupCreateImage::IsSame(clSetupItem* other) {
  auto* same = SameType<clWinSetupCreateImage>(other);
  return same && same->Path == Path;
}

int clWinSetupCreateImage::DoStep() {
  if (IsFinished()) return 0;
  DWORD rc = WriteResourceToFile(Path.c_str(), static_cast<uint16_t>(ResourceId));
  if (rc == 0) Finish();
  return static_cast<int>(rc);
}

clWinSetupDeleteFile::clWinSetupDeleteFile() {
  SetTypeCode(kSetupDeleteFile);
  SetTotalSteps(5);
}

bool clWinSetupDeleteFile::IsSame(clSetupItem* other) {
  auto* same = SameType<clWinSetupDeleteFile>(other);
  return same && same->Path == Path;
}

int clWinSetupDeleteFile::DoStep() {
  if (IsFinished()) return 0;
  // Stays 0 for the program's own file, so that item finishes without a delete.
  DWORD rc = 0;
  // The running program never deletes itself.
  if (!SamePathA(Path, GetProgramPathA())) {
    rc = DeleteFileForceA(Path.c_str());
    if (rc != 0) SetupApi.Sleep(1);
  }
  if (rc == 0) {
    Finish();
    return 0;
  }
  // With 5 total steps, failures at done steps 0 to 3 return 0 and advance the count to 1 to 4.
  // The fifth failure, at 4, returns its error and leaves the item unfinished.
  if (DoneSteps() >= TotalSteps() - 1) return static_cast<int>(rc);
  SetDoneSteps(DoneSteps() + 1);
  return 0;
}

clWinSetupRemoveFolder::clWinSetupRemoveFolder() {
  SetTypeCode(kSetupRemoveFolder);
  SetTotalSteps(1);
}

bool clWinSetupRemoveFolder::IsSame(clSetupItem* other) {
  auto* same = SameType<clWinSetupRemoveFolder>(other);
  return same && same->Path == Path;
}

int clWinSetupRemoveFolder::DoStep() {
  if (IsFinished()) return 0;
  // Finished before the attempt, so a folder that cannot be removed is not tried again.
  Finish();
  // The uninstaller never removes the folder it runs from.
  if (SamePathA(Path, ExcludeTrailingBackslash(ExtractFilePath(GetProgramPathA())))) return 0;
  return static_cast<int>(RemoveFolderIfPresent(Path.c_str()));
}
