#pragma once

#include <string>

struct stat;

namespace tw {

// What a name leads to, symbolic links followed: the one look at a path that
// every "is it there, is it a regular file" question of the program takes.
struct FileStatus {
    enum class Kind { Missing, Regular, Directory, Other };
    Kind kind = Kind::Missing;
    // Missing: why the name leads nowhere (ENOENT, ENOTDIR, EACCES, ...).
    int error = 0;
    // The file type and permission bits (st_mode) when something is there.
    unsigned mode = 0;

    bool IsThere() const { return kind != Kind::Missing; }
    bool IsRegular() const { return kind == Kind::Regular; }
    // A file of any kind but a folder: what the file lists may hold.
    bool IsFile() const { return kind == Kind::Regular || kind == Kind::Other; }
};

FileStatus StatusOf(const std::string& path);
// The same from what stat found, or from the error it failed with.
FileStatus StatusFromStat(const struct stat& st);
FileStatus StatusFromError(int error);

// Whether anything has this name, a dangling symbolic link included.
bool PathExists(const std::string& path);

// Whether two names lead to one file (the same device and inode), whatever
// the paths say (links, ".."). With followLinks false a symbolic link is
// compared as itself, not as its target. False when either is missing.
bool SameFile(const std::string& a, const std::string& b, bool followLinks);

}  // namespace tw
