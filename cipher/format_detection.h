#pragma once

#include <cstdint>
#include <string>

#include "cipher/processing_context.h"
#include "cipher/trailer.h"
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

// What looking at one file found, apart from any context: DetectEncodingFormat
// is LookAtFile followed by GiveDetection. Looking needs nothing shared, so
// many files can be looked at side by side and what was found given to the
// context afterwards, in their order.
struct FileDetection {
    std::int64_t size = 0;
    TailReading reading;
};

FileDetection LookAtFile(const std::string& path);
FileDetection LookAtFile(const PosixFile& file);
void GiveDetection(ProcessingContext& context, const FileDetection& found);

// What a failed look at a file leaves in the context, before its error is
// thrown.
void ForgetDetection(ProcessingContext& context);

}  // namespace tw
