// Lookups, path walks and listing-record factories of the folder model.
#pragma once

#include <windows.h>

class clOrvuFolderItem;
class clOrvuFolder;
class clOrvuFolderFile;
class clOrvuRootFolder;
class clOrvuRootFolderList;
class clWinFolderFile;

// Capacity in characters of the path that ItemPath returns, its NUL included.
constexpr int kItemPathCapacity = 1024;

// The letters a-z as A-Z; every other character as it is: the fold under which item
// names (and the drive letters of paths) compare.
wchar_t FoldAsciiCase(wchar_t c);
// Names are equal when they have the same length and the same characters, the letters
// A-Z and a-z counting as equal to each other; every other character compares exactly.
bool SameItemName(const wchar_t* a, const wchar_t* b, int length);

// The node's full path in one process-wide buffer that the next call overwrites; null
// for a null node or when the path cannot be built (1024 characters or more).
const wchar_t* ItemPath(clOrvuFolderItem* node);
// The node's path followed by "\*" in the same buffer, or null.
const wchar_t* ItemSearchPattern(clOrvuFolderItem* node);

// The root of that letter, made and appended when missing; null for letter 0 or no memory.
clOrvuRootFolder* FindOrAddRoot(clOrvuRootFolderList* list, char letter);
// The folder of a path "X:" or "X:\a\b" of length characters, made where missing.
clOrvuFolder* FindOrCreateFolderByPath(clOrvuRootFolderList* list, const wchar_t* path, int length);
// The file of a path "X:\a\b.txt" of length characters, its folders made where missing.
clOrvuFolderFile* FindOrCreateFileByPath(clOrvuRootFolderList* list, const wchar_t* path, int length);
// FindOrCreateFileByPath, then ReadFileInfo from the file itself.
clOrvuFolderFile* AddFileByPath(clOrvuRootFolderList* list, const wchar_t* path, int length);
// Size, times and attributes of the file at path; a file that cannot be opened keeps
// its values.
void ReadFileInfo(clWinFolderFile* file, const wchar_t* path);
// Opens a source file for reading, as the scan and the copy do: others may read it
// meanwhile, nobody may change it. The handle or INVALID_HANDLE_VALUE.
HANDLE OpenSourceFile(const wchar_t* path);

// A child made from a listing record, owned by the folder but not linked into it; the
// caller links or deletes it. Null (nothing left behind) when creation or naming fails.
clOrvuFolder* NewFolderFromFindData(clOrvuFolder* folder, const WIN32_FIND_DATAW& record);
clOrvuFolderFile* NewFileFromFindData(clOrvuFolder* folder, const WIN32_FIND_DATAW& record);

// The first folder child (or file child) whose name equals the first length characters
// of name; null when none.
clOrvuFolder* FindFolderChild(clOrvuFolder* folder, const wchar_t* name, int length);
clOrvuFolderFile* FindFileChild(clOrvuFolder* folder, const wchar_t* name, int length);
// The found child, or a new one named, appended and owned; null for a length below 1 or
// when memory runs out.
clOrvuFolder* FindOrAddFolderChild(clOrvuFolder* folder, const wchar_t* name, int length);
clOrvuFolderFile* FindOrAddFileChild(clOrvuFolder* folder, const wchar_t* name, int length);

// Walks the "\"-separated components of the first length characters of text below the
// folder, making missing folders; the last component is a folder (or a file). Null for
// an empty component, as left by a trailing "\".
clOrvuFolder* FindOrCreateFolderPath(clOrvuFolder* folder, const wchar_t* text, int length);
clOrvuFolderFile* FindOrCreateFilePath(clOrvuFolder* folder, const wchar_t* text, int length);
