#pragma once

#include <string>

#include "cipher/processing_context.h"

namespace tw::cli {

// The format of the file last detected as the status panel shows it: the
// format word in capitals, followed by " CBC" when chained and the file is
// encrypted at all: "NONENCODED", "BINARY CBC", "ASCII IMPORT".
std::string FormatDisplay(const ProcessingContext& context);

}  // namespace tw::cli
