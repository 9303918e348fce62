/*
 * Turns a command line into one deciphering run over a list of files. Run parses the arguments,
 * starts the session, puts the operation and the password into the session's context, expands the
 * operands into paths and hands everything to ProcessFiles, whose result becomes the exit status.
 * Help builds the same parser through Declare, so the options it describes are the ones Run
 * accepts.
 */
#include "cli/decrypt_command.h"

#include "cli/batch_options.h"
#include "cli/batch_report.h"
#include "cli/command_arguments.h"
#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/file_batch.h"
#include "cli/password_options.h"
#include "cli/session_start.h"

namespace tw::cli {

namespace {

struct Options {
    PasswordOptions password;
    BatchOptions batch;
};

// The options the command takes; its help is made from them.
void Declare(OptionParser& parser, Options& options) {
    AddRecursiveOption(parser, options.batch, kRecursiveFileCommandHelp);
    AddVerbosityOptions(parser, options.batch, kVerboseFileCommandHelp);
    AddBenchmarkOptions(parser);
    AddPasswordOptions(parser, options.password);
}

}  // namespace

std::string_view DecryptCommand::Summary() const {
    return "decrypt files in place and restore their names";
}

std::string DecryptCommand::Help() const {
    // Nothing is parsed here: these options only give Declare something to bind to.
    Options options;
    OptionParser parser;
    Declare(parser, options);
    return std::string(
               "Usage: tarnwheel-cli decrypt [OPTION]... [--] FILE...\n"
               "Decrypts each FILE in place with the engine its trailer names, and renames\n"
               "it: a scrambled name is restored, any name is lower-cased. Files that are\n"
               "not encrypted are passed over. A file that stores a check value is refused,\n"
               "untouched, when the password is wrong.\n"
               "\n") +
           parser.OptionsHelp() + kPasswordPromptHelp + "\n" + kExitStatusHelp;
}

int DecryptCommand::Run(const std::vector<std::string>& args, Io& io) {
    Options options;
    OptionParser parser;
    Declare(parser, options);
    const auto files = ParseCommandArguments(parser, args, Operands::Files, io, Name());
    if (!files) return kExitUsage;

    Session session;
    // The session comes after the usage checks and before the password, which is stored in its
    // context.
    if (!StartCommandSession(session, io, Name())) return kExitIoError;

    session.context.operation = kOperationDecrypt;
    if (!ObtainCommandPassword(options.password, /*confirm=*/false, io, Name(), session.context)) {
        return kExitUsage;
    }
    // Folders are walked only once a password has been obtained, so a run refused for its password
    // never gets as far as listing files.
    const auto paths =
        ListOperands(*files, options.batch.recursive, WalkExclusions(options.password));
    BatchReport report(io, Name(), options.batch.verbosity);
    return ProcessFiles(session, paths, report);
}

}  // namespace tw::cli
