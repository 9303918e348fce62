/*
 * Builds the shown format text from the context alone, reading no file.
 */
#include "cipher/format_display.h"

#include "files/letter_case.h"

namespace tw {

std::string FormatDisplay(const ProcessingContext& context) {
    std::string shown = AsciiUpperCopy(FormatWord(context.encodingFormat));
    // Detection may leave chained at its earlier value, so the format is tested too.
    if (context.chained && context.encodingFormat != EncodingFormat::Nonencoded) shown += " CBC";
    return shown;
}

}  // namespace tw
