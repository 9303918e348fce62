/*
 * Builds one message from action, quoted path and the system's errno text.
 */
#include "files/file_error.h"

#include <cstring>

namespace tw {

FileError FileError::FromErrno(const std::string& path, const std::string& action, int errnum) {
    return FileError(path, action + " \"" + path + "\". " + std::strerror(errnum));
}

}  // namespace tw
