// Path helpers of the class-library layer (8-bit paths): whether a file or a folder
// stands at a path, its parts, and making a folder with its parents.
#pragma once

#include <string>

// True when the path names an existing file (not a folder).
bool FileExists(const std::string& path);
// True when the path names an existing folder.
bool DirectoryExists(const std::string& path);
// Creates the folder and every missing parent. True when the folder exists afterwards;
// false (with the system's last error set) when a part cannot be made, a file of that
// name included.
bool ForceDirectories(const std::string& path);
// The path up to and including its last backslash or colon; empty when it has none.
std::string ExtractFilePath(const std::string& path);
// The path without a trailing backslash (a drive root such as "C:\" keeps it).
std::string ExcludeTrailingBackslash(const std::string& path);
