/*
 * Carries out the recover command in stages, each of which can end it: parse the arguments, start
 * the session, look the names up in the journal, report what cannot be worked on, then list,
 * forget or recover the rest. Only recovering asks for a password. The outcome of each file goes
 * to standard output, while accounts of interruptions and refusals go to standard error.
 */
#include "cli/recover_command.h"

#include "cli/command_arguments.h"
#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/password_options.h"
#include "cli/printable.h"
#include "cli/session_start.h"
#include "files/file_error.h"
#include "processing/recovery.h"

namespace tw::cli {

std::string_view RecoverCommand::Summary() const {
    return "finish or roll back files left half processed by an interrupted run";
}

namespace {

struct RecoverOptions {
    PasswordOptions password;
    bool rollBack = false;
    bool listOnly = false;
    bool forget = false;
};

// Shared by Help and Run, so both know the same options. The callbacks hold a reference to
// options, which must therefore outlive the parser; both callers declare it first.
void AddRecoverOptions(OptionParser& parser, RecoverOptions& options) {
    parser.AddFlag("--roll-back",
                   "put each file back as it was before the work began,\n"
                   "instead of finishing the work",
                   [&options] { options.rollBack = true; });
    parser.AddFlag("--list", "only say which files are half processed",
                   [&options] { options.listOnly = true; });
    parser.AddFlag("--forget",
                   "drop the journal entries of the files (say which ones: a\n"
                   "file gone or replaced can only be forgotten); no file is\n"
                   "touched",
                   [&options] { options.forget = true; });
    parser.AddConflict({"--roll-back", "--list", "--forget"});
    AddPasswordOptions(parser, options.password);
}

}  // namespace

std::string RecoverCommand::Help() const {
    RecoverOptions options;
    OptionParser parser;
    AddRecoverOptions(parser, options);
    return std::string(
               "Usage: tarnwheel-cli recover [OPTION]... [FILE]...\n"
               "Finishes the work on each file that an interrupted encrypt or decrypt (the\n"
               "program killed, a crash, a power cut) left half processed, or rolls it back,\n"
               "so that the file ends exactly as if the command had run to its end or had\n"
               "never started. The journal in the settings folder names such files; without\n"
               "FILE every file it names is recovered. A file that is no longer the one the\n"
               "journal names is left alone.\n"
               "\n"
               "The password (or key file and mask) must be the one the work began with; it\n"
               "is checked before anything changes.\n"
               "\n") +
           parser.OptionsHelp() + kPasswordPromptHelp + "\n" + kExitStatusHelp;
}

int RecoverCommand::Run(const std::vector<std::string>& args, Io& io) {
    RecoverOptions options;
    OptionParser parser;
    AddRecoverOptions(parser, options);
    // References rather than copies: they are bound before ParseCommandArguments fills in the
    // options, so copies would keep the defaults.
    const bool& rollBack = options.rollBack;
    const bool& listOnly = options.listOnly;
    const PasswordOptions& password = options.password;
    const auto names = ParseCommandArguments(parser, args, Operands::FilesOrAll, io, Name());
    if (!names) return kExitUsage;

    Session session;
    if (!StartCommandSession(session, io, Name())) return kExitIoError;

    InterruptedLookup found;
    try {
        found = FindInterruptedFiles(*session.journal, *names);
    } catch (const FileError& error) {
        return ReportIoError(io, Name(), error.what());
    }
    // From here on this only moves from kExitOk to kExitSkipped: with three files of which the
    // second is refused, the third finishing does not clear it.
    int result = kExitOk;
    for (const std::string& name : found.notInJournal) {
        io.out << Printable(name)
               << ": skipped, not half processed (the journal does not name it)\n";
        result = kExitSkipped;
    }
    for (const std::string& entry : found.damaged) {
        io.out << Printable(entry) << ": skipped, this journal entry cannot be read\n";
        result = kExitSkipped;
    }
    if (found.files.empty()) {
        // Said only when no names were given and no entry is damaged; otherwise the lines above
        // have already explained the empty result.
        if (names->empty() && found.damaged.empty()) {
            io.out << "Nothing to recover: no file is half processed.\n";
        }
        io.out.flush();
        return result;
    }

    // Say plainly what happened before anything is asked.
    for (const InterruptedFile& file : found.files)
        io.err << Printable(DescribeInterruption(file)) << "\n";
    io.err.flush();
    // Listing needs no password. The descriptions above went to standard error, so standard output
    // gets one path a line, after any skipped lines.
    if (listOnly) {
        for (const InterruptedFile& file : found.files) io.out << Printable(file.path) << "\n";
        io.out.flush();
        return result;
    }
    if (options.forget) {
        // Without names, found.files stands for every file the journal names, so going on would
        // drop all those entries.
        if (names->empty()) {
            return ReportUsageError(io, Name(), "--forget needs the files whose entries to drop");
        }
        try {
            for (const InterruptedFile& file : found.files) {
                ForgetInterruptedFile(*session.journal, file);
                io.out << Printable(file.path) << ": forgotten, left as it is\n";
            }
        } catch (const FileError& error) {
            return ReportIoError(io, Name(), error.what());
        }
        io.out.flush();
        return result;
    }

    ProcessingContext& context = session.context;
    context.operation = kOperationDecrypt;  // the prompts ask once, without confirming
    if (!ObtainCommandPassword(password, /*confirm=*/false, io, Name(), context)) {
        return kExitUsage;
    }
    // RecoverFile gets the whole session, and building a key can change context.password:
    // BuildTextKey, for one, appends the key mask to it. Putting the password back before each
    // file makes the second start from what was entered, not from what the first left behind.
    const SecretString given = context.password;
    for (const InterruptedFile& file : found.files) {
        context.password = given;
        RecoveryOutcome outcome;
        try {
            outcome = RecoverFile(session, file,
                                  rollBack ? RecoveryChoice::RollBack : RecoveryChoice::Finish);
        } catch (const FileError& error) {
            // An input/output error ends the whole command and leaves the later files untried,
            // while a refusal only moves on to the next. The results of the files already done are
            // put out before the error.
            io.out.flush();
            return ReportIoError(io, Name(), error.what());
        }
        switch (outcome.result) {
            case RecoveryResult::Finished:
                io.out << Printable(file.path) << ": finished";
                if (outcome.newFullName != file.path)
                    io.out << ", now " << Printable(outcome.newFullName);
                io.out << "\n";
                // The work itself is finished but the file did not get its new name, so it is
                // reported as finished and still turns the exit status into kExitSkipped.
                if (!outcome.renamed) {
                    io.err << Printable(outcome.message) << "\n";
                    result = kExitSkipped;
                }
                break;
            case RecoveryResult::RolledBack:
                io.out << Printable(file.path) << ": rolled back, as it was before\n";
                break;
            case RecoveryResult::Refused:
            case RecoveryResult::LeftAlone:
                io.err << Printable(outcome.message) << "\n";
                io.out << Printable(file.path) << ": "
                       << (outcome.result == RecoveryResult::Refused ? "refused" : "left alone")
                       << "\n";
                result = kExitSkipped;
                break;
        }
        io.err.flush();
    }
    io.out.flush();
    return result;
}

}  // namespace tw::cli
