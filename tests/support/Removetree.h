// Test helper: deletes a folder with everything in it, read-only files too. Linked
// folders (reparse points) are removed without entering them.
#pragma once

#include <windows.h>

#include <string>

inline void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW record;
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &record);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = record.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring child = path + L"\\" + name;
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(record.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(child);
      } else if (record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveDirectoryW(child.c_str());
      } else {
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(search, &record));
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}
