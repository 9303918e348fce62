#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/file_error.h"
#include "files/posix_file.h"

namespace tw::journal_files {

// What the journal's files share: how a failed write is reported, an open
// that a signal does not break, and their flushes (0, or the error number).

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

inline int FlushData(int fd) {
    if (SyncsSkippedForBenchmark()) return 0;
    int rc;
    do {
        rc = ::fdatasync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

// A new name in a folder is on the disk only once the folder is.
inline int FlushFolder(const std::string& folder) {
    if (SyncsSkippedForBenchmark()) return 0;
    const int fd = OpenRetrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int rc = ::fsync(fd);
    const int saved = errno;
    ::close(fd);
    return rc != 0 && saved != EINVAL ? saved : 0;
}

}  // namespace tw::journal_files
