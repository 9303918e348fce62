#pragma once

#include <string>
#include <string_view>

#include "cli/io.h"

namespace tw::cli {

inline constexpr const char* kProgramName = "tarnwheel-cli";

// "tarnwheel-cli encrypt: <message>" and a pointer to the command's help on
// standard error; returns kExitUsage.
int ReportUsageError(Io& io, std::string_view command, const std::string& message);

// "tarnwheel-cli encrypt: <message>" on standard error for an input/output
// failure that ended the command; returns kExitIoError.
int ReportIoError(Io& io, std::string_view command, const std::string& message);

}  // namespace tw::cli

namespace tw::cli {

// The closing paragraph of every command's help.
extern const char* const kExitStatusHelp;

}  // namespace tw::cli
