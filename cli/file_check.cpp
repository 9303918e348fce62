/*
 * Words the reason from one FileStatus; the overload taking a path only fetches that status first.
 */
#include "cli/file_check.h"

#include <cerrno>
#include <cstring>

#include "files/file_status.h"

namespace tw::cli {

std::string NotAFileReason(const std::string& path) {
    return NotAFileReason(StatusOf(path));
}

std::string NotAFileReason(const FileStatus& status) {
    if (!status.IsThere()) {
        // ENOTDIR means that something before the last name is not a folder, as in "notes.txt/a".
        return status.error == ENOENT || status.error == ENOTDIR ? "no such file"
                                                                 : std::strerror(status.error);
    }
    if (!status.IsRegular()) return "not a regular file";
    return {};
}

}  // namespace tw::cli
