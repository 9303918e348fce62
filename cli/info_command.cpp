/*
 * Reports the size and detected format of the files the arguments stand for, one after the other.
 * Run parses the arguments, expands them with ListOperands, detects each file's format into the
 * one session context and looks for a journal entry through the same open file. Result lines go to
 * io.out and complaints to io.err. A path that cannot be shown is passed over and the rest still
 * done, while a FileError ends the run.
 */
#include "cli/info_command.h"

#include "cipher/format_detection.h"
#include "cipher/format_display.h"
#include "cli/batch_options.h"
#include "cli/command_arguments.h"
#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/file_check.h"
#include "cli/file_walk.h"
#include "cli/option_parser.h"
#include "cli/printable.h"
#include "files/file_error.h"
#include "processing/recovery.h"
#include "session/session.h"
#include "settings/settings_file.h"

namespace tw::cli {

namespace {

// Help and Run both declare their options here, so the help text and the parsing cannot drift
// apart.
void Declare(OptionParser& parser, BatchOptions& options) {
    AddRecursiveOption(parser, options,
                       "take each FILE that is a folder as the regular files in\n"
                       "it and its subfolders, not following symbolic links");
}

}  // namespace

std::string_view InfoCommand::Summary() const {
    return "show the size and encoding format of files";
}

std::string InfoCommand::Help() const {
    BatchOptions options;
    OptionParser parser;
    Declare(parser, options);
    return std::string(
               "Usage: tarnwheel-cli info [-r] [--] FILE...\n"
               "Writes one line per FILE, the fields separated by tabs: the path as given, the\n"
               "size in bytes, and the encoding format in capitals (NONENCODED, BINARY,\n"
               "ASCII, MAIL, each with IMPORT when a key file was used), followed by \" CBC\"\n"
               "when the file is chained. A file is only read, so a read-only file is\n"
               "shown like any other; it is never changed.\n"
               "\n") +
           parser.OptionsHelp() + "\n" + kExitStatusHelp;
}

int InfoCommand::Run(const std::vector<std::string>& args, Io& io) {
    BatchOptions options;
    OptionParser parser;
    Declare(parser, options);
    const auto files = ParseCommandArguments(parser, args, Operands::Files, io, Name());
    if (!files) return kExitUsage;

    Session session;
    // The settings file plays no part, but the journal beside it does: a
    // half-processed file's tail says nothing true about it.
    session.journal.emplace(JournalDirectoryBeside(io.settingsPath));
    // Goes only from kExitOk to kExitSkipped and never back, so one complaint marks the whole run
    // even when later files are fine.
    int result = kExitOk;
    for (const ListedPath& listed : ListOperands(*files, options.recursive)) {
        const std::string& path = listed.path;
        // LeftOut entries come only from inside a walked folder, never from an operand itself, so
        // they cause neither a message nor a changed exit status.
        if (listed.kind == ListedPath::Kind::LeftOut) continue;
        if (listed.kind == ListedPath::Kind::Failed) {
            io.err << kProgramName << " " << Name() << ": " << path << ": " << listed.why << "\n";
            result = kExitSkipped;
            continue;
        }
        if (const std::string why = NotAFileReason(path); !why.empty()) {
            io.err << kProgramName << " " << Name() << ": " << Printable(path) << ": " << why
                   << "\n";
            result = kExitSkipped;
            continue;
        }
        // Declared outside the try block because they are needed after the file's line has been
        // written.
        std::optional<JournalEntry> interrupted;
        bool damaged = false;
        try {
            PosixFile file = PosixFile::Open(path, FileAccess::ReadOnly);
            // The context is shared by all the files, so this file's line must be written before
            // the next detection.
            DetectEncodingFormat(session.context, file);
            interrupted = JournalEntryFor(*session.journal, file, &damaged);
        } catch (const FileError& error) {
            // Sends out the lines of the files already done before the error is reported.
            io.out.flush();
            return ReportIoError(io, Name(), error.what());
        }
        io.out << Printable(path) << '\t' << session.context.currentFileSize << '\t'
               << FormatDisplay(session.context) << '\n';
        // The file's line is written even then, and first, since the warning speaks of the format
        // "above". An entry that was found is described; the fixed text serves when there is only
        // damage.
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
