#pragma once

#include <string>

#include "cipher/processing_context.h"
#include "files/posix_file.h"

namespace tw {

// Reads the tail of the file and sets encodingFormat, storedCheck,
// currentFileSize and, for a recognised trailer, chained and trailerLength.
// The file is opened for reading only and never changed. Throws FileError when
// it cannot be opened or read.
void DetectEncodingFormat(ProcessingContext& context, const std::string& path);

// The same on a file the caller holds open and locked, so that what is
// detected is what the caller goes on to process.
void DetectEncodingFormat(ProcessingContext& context, const PosixFile& file);

}  // namespace tw
