#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/io.h"
#include "cli/option_parser.h"

namespace tw::cli {

// What a command takes besides its options.
enum class Operands {
    None,        // a filter: the text comes on standard input
    Files,       // one file or more
    FilesOrAll,  // any number of files; none means every file concerned
};

// Parses a command's arguments with parser. An option not understood, or
// operands against what the command takes, is reported as a usage error and
// gives nullopt (the command then ends with kExitUsage); else the operands.
std::optional<std::vector<std::string>> ParseCommandArguments(const OptionParser& parser,
                                                              const std::vector<std::string>& args,
                                                              Operands operands, Io& io,
                                                              std::string_view command);

}  // namespace tw::cli
