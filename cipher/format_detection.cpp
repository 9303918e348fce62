#include "cipher/format_detection.h"

#include "cipher/trailer.h"
#include "files/posix_file.h"

namespace tw {

FileDetection LookAtFile(const std::string& path) {
    // One open for both the size and the tail. Looking needs no write access:
    // a read-only file is shown with its format like any other, and only the
    // commands that rewrite it ask for more.
    PosixFile file = PosixFile::Open(path, FileAccess::ReadOnly);
    FileDetection found = LookAtFile(file);
    file.Close();
    return found;
}

FileDetection LookAtFile(const PosixFile& file) {
    const std::int64_t size = file.Size();
    const std::int64_t windowStart = size >= kTailWindowLength ? size - kTailWindowLength : 0;
    char window[kTailWindowLength + 1];
    const std::size_t got = file.ReadAt(windowStart, window, sizeof window);
    return {size, ReadTail(std::string_view(window, got), windowStart, size)};
}

void ForgetDetection(ProcessingContext& context) {
    context.storedCheck.clear();
    context.currentFileSize = 0;
}

void GiveDetection(ProcessingContext& context, const FileDetection& found) {
    const TailReading& reading = found.reading;
    context.currentFileSize = found.size;
    context.encodingFormat = reading.format;
    context.storedCheck = reading.storedCheck;
    if (reading.chained) context.chained = *reading.chained;
    if (reading.trailerLength) context.trailerLength = *reading.trailerLength;
}

void DetectEncodingFormat(ProcessingContext& context, const std::string& path) {
    ForgetDetection(context);
    GiveDetection(context, LookAtFile(path));
}

void DetectEncodingFormat(ProcessingContext& context, const PosixFile& file) {
    ForgetDetection(context);
    GiveDetection(context, LookAtFile(file));
}

}  // namespace tw
