#include "cipher/format_detection.h"

#include "cipher/trailer.h"
#include "files/posix_file.h"

namespace tw {

void DetectEncodingFormat(ProcessingContext& context, const std::string& path) {
    context.storedCheck.clear();
    context.currentFileSize = 0;

    // One open for both the size and the tail. Looking needs no write access:
    // a read-only file is shown with its format like any other, and only the
    // commands that rewrite it ask for more.
    PosixFile file = PosixFile::Open(path, FileAccess::ReadOnly);
    DetectEncodingFormat(context, file);
    file.Close();
}

void DetectEncodingFormat(ProcessingContext& context, const PosixFile& file) {
    context.storedCheck.clear();
    context.currentFileSize = 0;
    const std::int64_t size = file.Size();
    const std::int64_t windowStart = size >= kTailWindowLength ? size - kTailWindowLength : 0;
    char window[kTailWindowLength + 1];
    const std::size_t got = file.ReadAt(windowStart, window, sizeof window);

    context.currentFileSize = size;
    const TailReading reading = ReadTail(std::string_view(window, got), windowStart, size);
    context.encodingFormat = reading.format;
    context.storedCheck = reading.storedCheck;
    if (reading.chained) context.chained = *reading.chained;
    if (reading.trailerLength) context.trailerLength = *reading.trailerLength;
}

}  // namespace tw
