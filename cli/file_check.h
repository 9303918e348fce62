#pragma once

#include <string>

#include "files/file_status.h"

namespace tw::cli {

// Why a path named on the command line is not a file to work on ("no such
// file", "not a regular file", or the system's reason), or empty when it is
// one. The core refuses devices and FIFOs as well, but as an input/output
// failure that ends the whole command; a bad argument is only passed over.
std::string NotAFileReason(const std::string& path);
// The same from a look already taken at the path.
std::string NotAFileReason(const FileStatus& status);

}  // namespace tw::cli
