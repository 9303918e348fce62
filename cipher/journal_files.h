#pragma once

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "files/file_error.h"

namespace tw::journal_files {

// What the journal's files share: how a failed write is reported, and an open
// that a signal does not break.

inline FileError WriteError(const std::string& path, int errnum) {
    return FileError::FromErrno(path, "Cannot write the journal entry", errnum);
}

inline int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace tw::journal_files
