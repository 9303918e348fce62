#pragma once

#include <string>
#include <vector>

namespace tw {

// The names of the files in a directory that the mask shows (see file_mask.h),
// sorted without regard to letter case. Files are regular files, or symbolic
// links to them; names starting with "." are hidden, as this desktop hides
// them. An unreadable directory lists nothing.
std::vector<std::string> ListFiles(const std::string& directory, const std::string& mask);

// The subdirectories of a directory (not hidden ones), sorted the same way.
std::vector<std::string> ListSubdirectories(const std::string& directory);

// The directory, a "/" unless it already ends with one, and the name.
std::string JoinPath(const std::string& directory, const std::string& name);

bool IsDirectory(const std::string& path);

// The absolute, lexically normal form of a path ("/a/b/../c/" is "/a/c").
std::string NormalDirectory(const std::string& path);

// The nearest directory that exists, walking up from the given one ("/" last).
std::string NearestExistingDirectory(const std::string& path);

// The process's current directory, and changing it; false when it cannot be entered.
std::string CurrentDirectory();
bool ChangeCurrentDirectory(const std::string& path);

}  // namespace tw
