/*
 * Copies the format word and raises only a to z by hand, so the result does not depend on the
 * locale.
 */
#include "cli/format_display.h"

namespace tw::cli {

std::string FormatDisplay(const ProcessingContext& context) {
    std::string shown(FormatWord(context.encodingFormat));
    for (char& c : shown) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (context.chained && context.encodingFormat != EncodingFormat::Nonencoded) shown += " CBC";
    return shown;
}

}  // namespace tw::cli
