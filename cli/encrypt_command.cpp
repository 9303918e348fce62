/*
 * Parses the arguments, starts a session and obtains the password, ending the command if one of
 * these fails, then lists the paths and hands them to ProcessFiles, whose result is the exit code.
 * What the options say reaches the file work through the session, which carries both the settings
 * and the context. Help and Run build their parsers through the same Declare, so an option added
 * there is both accepted and explained.
 */
#include "cli/encrypt_command.h"

#include "cli/batch_options.h"
#include "cli/batch_report.h"
#include "cli/command_arguments.h"
#include "cli/diagnostics.h"
#include "cli/encryption_options.h"
#include "cli/exit_code.h"
#include "cli/file_batch.h"
#include "cli/password_options.h"
#include "cli/session_start.h"

namespace tw::cli {

namespace {

struct Options {
    EncryptionOptions encryption;
    PasswordOptions password;
    BatchOptions batch;
};

// The options the command takes; its help is made from them.
void Declare(OptionParser& parser, Options& options) {
    AddEngineOption(parser, options.encryption, {kEngineText, kEngineBinary, kEngineVavezodav},
                    "(the text and Vavezodav engines\n"
                    "encipher files alike, in the text engine's format)");
    AddChainOptions(parser, options.encryption, "chain each byte to the data before it, or not");
    AddChecksumOptions(parser, options.encryption,
                       "store a password check value with the data, or not");
    AddNameOptions(parser, options.encryption);
    AddRecursiveOption(parser, options.batch, kRecursiveFileCommandHelp);
    AddVerbosityOptions(parser, options.batch, kVerboseFileCommandHelp);
    AddBenchmarkOptions(parser);
    AddPasswordOptions(parser, options.password);
}

}  // namespace

std::string_view EncryptCommand::Summary() const {
    return "encrypt files in place under a password or a key file";
}

std::string EncryptCommand::Help() const {
    // Nothing is parsed here; the options exist because the callbacks that Declare registers refer
    // to them.
    Options options;
    OptionParser parser;
    Declare(parser, options);
    return std::string(
               "Usage: tarnwheel-cli encrypt [OPTION]... [--] FILE...\n"
               "Encrypts each FILE in place and renames it: the name is lower-cased, and\n"
               "scrambled behind \"{FE}\" when names are scrambled. Files that are already\n"
               "encrypted are passed over.\n"
               "\n") +
           parser.OptionsHelp() + kPasswordPromptHelp +
           "The password is asked for twice.\n"
           "\n"
           "Options not given take their values from the settings file, else: binary\n"
           "engine, no chaining, check value stored, names preserved.\n" +
           kExitStatusHelp;
}

int EncryptCommand::Run(const std::vector<std::string>& args, Io& io) {
    Options options;
    OptionParser parser;
    Declare(parser, options);
    const auto files = ParseCommandArguments(parser, args, Operands::Files, io, Name());
    if (!files) return kExitUsage;

    Session session;
    if (!StartCommandSession(session, io, Name())) return kExitIoError;
    ApplyEncryptionOptions(options.encryption, session);

    // Set before ProcessFiles runs, which asks the context whether it is encrypting.
    session.context.operation = kOperationEncrypt;
    // Asked for twice because a typing slip would encrypt the files under a password nobody knows.
    // Having no password counts as wrong usage, not as an input/output failure.
    if (!ObtainCommandPassword(options.password, /*confirm=*/true, io, Name(), session.context)) {
        return kExitUsage;
    }

    // A key file lying inside a folder given with the recursive option must not be encrypted along
    // with the rest, since decryption needs its bytes as they were.
    const auto paths =
        ListOperands(*files, options.batch.recursive, WalkExclusions(options.password));
    session.generator.SeedFromClock(*session.clock);
    BatchReport report(io, Name(), options.batch.verbosity);
    return ProcessFiles(session, paths, report);
}

}  // namespace tw::cli
