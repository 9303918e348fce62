/*
 * Turns the answer of a stat call, or the errno it failed with, into a FileStatus, and tests
 * existence and identity of names directly.
 */
#include "files/file_status.h"

#include <sys/stat.h>

#include <cerrno>

namespace tw {

FileStatus StatusOf(const std::string& path) {
    struct stat st {};
    // errno goes straight on, before another call can change it.
    if (::stat(path.c_str(), &st) != 0) return StatusFromError(errno);
    return StatusFromStat(st);
}

FileStatus StatusFromError(int error) {
    FileStatus status;
    status.error = error;
    return status;
}

FileStatus StatusFromStat(const struct stat& st) {
    FileStatus status;
    status.mode = st.st_mode;
    if (S_ISREG(st.st_mode)) {
        status.kind = FileStatus::Kind::Regular;
    } else if (S_ISDIR(st.st_mode)) {
        status.kind = FileStatus::Kind::Directory;
    } else {
        status.kind = FileStatus::Kind::Other;
    }
    return status;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool SameFile(const std::string& a, const std::string& b, bool followLinks) {
    struct stat sa {
    }, sb{};
    auto look = followLinks ? ::stat : ::lstat;
    // Inode numbers are unique only within one file system, so the device has to match too.
    return look(a.c_str(), &sa) == 0 && look(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace tw
