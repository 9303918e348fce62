#pragma once

#include <string>

#include "cipher/processing_context.h"

namespace tw {

// The format of the file last detected as the windows and the command line
// show it: the format word in capitals, followed by " CBC" when chained and
// the file is encrypted at all: "NONENCODED", "BINARY CBC", "ASCII IMPORT".
std::string FormatDisplay(const ProcessingContext& context);

}  // namespace tw
