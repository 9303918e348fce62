#include "cli/file_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tw::cli {

std::string NotAFileReason(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? "no such file" : std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    return {};
}

}  // namespace tw::cli
