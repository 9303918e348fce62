/*
 * Parses with the command's own option parser, then holds the operand count against what the
 * command takes. Whatever is refused has been reported by the time nullopt comes back, so a caller
 * only has to return its exit status.
 */
#include "cli/command_arguments.h"

#include <utility>

#include "cli/diagnostics.h"

namespace tw::cli {

std::optional<std::vector<std::string>> ParseCommandArguments(const OptionParser& parser,
                                                              const std::vector<std::string>& args,
                                                              Operands operands, Io& io,
                                                              std::string_view command) {
    OptionParser::Result parsed = parser.Parse(args);
    if (!parsed.ok()) {
        ReportUsageError(io, command, parsed.error);
        return std::nullopt;
    }
    if (operands == Operands::None && !parsed.operands.empty()) {
        ReportUsageError(io, command, "a filter takes no file; give the text on standard input");
        return std::nullopt;
    }
    // FilesOrAll passes both checks, so an empty list is a valid result there and must not be
    // confused with nullopt.
    if (operands == Operands::Files && parsed.operands.empty()) {
        ReportUsageError(io, command, "no file given");
        return std::nullopt;
    }
    return std::move(parsed.operands);
}

}  // namespace tw::cli
