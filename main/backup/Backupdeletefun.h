// The delete of backup items: deletes the items ticked in the target tree (the backup
// root T:\ORVU of the target drive) after a confirmation in which the user can still
// untick some. A split file goes with all its parts and its record entry, a folder with
// everything below it and the entries of the split files inside it. Nothing is logged:
// an item that cannot be deleted is passed over.
//
// Only paths below T:\ORVU\ of the selected target are deleted (the backup root itself
// when it was ticked); anything else, such as an item left from another drive, is
// refused, so that neither another drive nor another drive's record is touched. A
// record entry goes only when its file and every part of it are gone, and the entries
// below a folder only when the folder is gone, so the record never drops a split file
// that is still on the disk.
#pragma once

#include <string>

class clFileRestoreContext;

// "Delete Selected Files" of the target tree's popup menu.
void DeleteSelectedBackupFiles(clFileRestoreContext& context);
// Deletes a backup file with its parts (or zip volumes) and forgets its record entry
// once all are gone; the record is not saved. Always true.
bool DeleteBackupFile(clFileRestoreContext& context, const std::wstring& path);
// Deletes the folder (its path ends in "\") with its whole tree through the shell and
// forgets the record entries below it; false, and the record unchanged, when the folder
// is still there afterwards.
bool DeleteBackupFolder(clFileRestoreContext& context, const std::wstring& path);
// Delete "%s.split%02i" (or "%s.z%02i") for the numbers 1 .. count - 1; true when none
// of them is left.
bool DeleteSplitParts(const std::wstring& path, int count);
bool DeleteZipVolumes(const std::wstring& path, int count);
