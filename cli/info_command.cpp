#include "cli/info_command.h"

#include "cipher/format_detection.h"
#include "cipher/format_display.h"
#include "cli/command_arguments.h"
#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/file_check.h"
#include "cli/option_parser.h"
#include "cli/printable.h"
#include "files/file_error.h"
#include "processing/recovery.h"
#include "session/session.h"
#include "settings/settings_file.h"

namespace tw::cli {

std::string_view InfoCommand::Summary() const {
    return "show the size and encoding format of files";
}

std::string InfoCommand::Help() const {
    return std::string(
               "Usage: tarnwheel-cli info FILE...\n"
               "Writes one line per FILE, the fields separated by tabs: the path as given, the\n"
               "size in bytes, and the encoding format in capitals (NONENCODED, BINARY,\n"
               "ASCII, MAIL, each with IMPORT when a key file was used), followed by \" CBC\"\n"
               "when the file is chained. A file is examined as the program opens files to\n"
               "process them, for reading and writing; it is never changed.\n"
               "\n") +
           OptionParser().OptionsHelp() + kExitStatusHelp;
}

int InfoCommand::Run(const std::vector<std::string>& args, Io& io) {
    const auto files = ParseCommandArguments(OptionParser(), args, Operands::Files, io, Name());
    if (!files) return kExitUsage;

    Session session;
    // The settings file plays no part, but the journal beside it does: a
    // half-processed file's tail says nothing true about it.
    session.journal.emplace(JournalDirectoryBeside(io.settingsPath));
    int result = kExitOk;
    for (const std::string& path : *files) {
        if (const std::string why = NotAFileReason(path); !why.empty()) {
            io.err << kProgramName << " " << Name() << ": " << Printable(path) << ": " << why
                   << "\n";
            result = kExitSkipped;
            continue;
        }
        std::optional<JournalEntry> interrupted;
        bool damaged = false;
        try {
            PosixFile file = PosixFile::Open(path, FileAccess::ReadWrite);
            DetectEncodingFormat(session.context, file);
            interrupted = JournalEntryFor(*session.journal, file, &damaged);
        } catch (const FileError& error) {
            io.out.flush();
            return ReportIoError(io, Name(), error.what());
        }
        io.out << Printable(path) << '\t' << session.context.currentFileSize << '\t'
               << FormatDisplay(session.context) << '\n';
        if (interrupted || damaged) {
            io.err << kProgramName << " " << Name() << ": "
                   << Printable(interrupted ? DescribeInterruption({*interrupted, path})
                                            : path + " has a damaged journal entry.")
                   << " Its format above is not to be trusted; run \"" << kProgramName
                   << " recover\".\n";
            result = kExitSkipped;
        }
    }
    io.out.flush();
    return result;
}

}  // namespace tw::cli
