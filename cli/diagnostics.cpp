/*
 * Writes a command's failure to the error stream and returns the matching exit status, so a caller
 * can report and return in one statement. Messages go through Printable first, as they can contain
 * text from the command line or file names.
 */
#include "cli/diagnostics.h"

#include "cli/exit_code.h"
#include "cli/printable.h"

namespace tw::cli {

int ReportUsageError(Io& io, std::string_view command, const std::string& message) {
    std::string prefix = kProgramName;
    // With an empty command the hint names the program alone, and so points to the overall help.
    if (!command.empty()) prefix += " " + std::string(command);
    io.err << prefix << ": " << Printable(message) << "\n"
           << "Try '" << prefix << " --help'.\n";
    io.err.flush();
    return kExitUsage;
}

int ReportIoError(Io& io, std::string_view command, const std::string& message) {
    io.err << kProgramName << " " << command << ": " << Printable(message) << "\n";
    io.err.flush();
    return kExitIoError;
}

}  // namespace tw::cli

namespace tw::cli {

const char* const kExitStatusHelp =
    "Exit status: 0 all went well; 1 a file was skipped or refused (the others were\n"
    "processed); 2 a usage error; 3 an input/output error stopped the command.\n";

}  // namespace tw::cli
