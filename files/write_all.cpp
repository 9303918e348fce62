/*
 * Repeats write until the whole text is out; an empty text makes no call.
 */
#include "files/write_all.h"

#include <unistd.h>

#include <cerrno>

#include "files/file_error.h"

namespace tw {

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // The interrupted call wrote nothing, so the same remainder is tried again.
            if (errno == EINTR) continue;
            throw FileError::FromErrno(path, "Cannot write file", errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace tw
