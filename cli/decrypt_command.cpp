#include "cli/decrypt_command.h"

#include "cipher/file_error.h"
#include "cli/diagnostics.h"
#include "cli/file_batch.h"
#include "cli/password_options.h"
#include "cli/session_start.h"

namespace tw::cli {

std::string_view DecryptCommand::Summary() const {
    return "decrypt files in place and restore their names";
}

std::string DecryptCommand::Help() const {
    return std::string(
               "Usage: tarnwheel-cli decrypt [OPTION]... FILE...\n"
               "Decrypts each FILE in place with the engine its trailer names, and renames\n"
               "it: a scrambled name is restored, any name is lower-cased. Files that are\n"
               "not encrypted are passed over. A file that stores a check value is refused,\n"
               "untouched, when the password is wrong.\n"
               "\n") +
           kPasswordOptionsHelp + "\n" + kExitStatusHelp;
}

int DecryptCommand::Run(const std::vector<std::string>& args, Io& io) {
    PasswordOptions password;
    OptionParser parser;
    AddPasswordOptions(parser, password);
    const OptionParser::Result parsed = parser.Parse(args);
    if (!parsed.ok()) return ReportUsageError(io, Name(), parsed.error);
    if (parsed.operands.empty()) return ReportUsageError(io, Name(), "no file given");

    Session session;
    try {
        StartSession(session, io.settingsPath);
    } catch (const FileError& error) {
        return ReportIoError(io, Name(), error.what());
    }

    session.context.operation = kOperationDecrypt;
    if (auto refusal = ObtainPassword(password, /*confirm=*/false, io, session.context)) {
        return ReportUsageError(io, Name(), *refusal);
    }
    if (session.context.password.empty() && !session.context.useKeyFile) {
        return ReportUsageError(io, Name(),
                                "the password is empty (only a key file can do without one)");
    }
    return ProcessFiles(session, parsed.operands, Name(), io);
}

}  // namespace tw::cli
