#include "cli/verify_command.h"

#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/password_options.h"
#include "cli/text_filter_support.h"
#include "text/mac.h"

namespace tw::cli {

std::string_view VerifyCommand::Summary() const {
    return "check the MAC block in standard input";
}

std::string VerifyCommand::Help() const {
    PasswordOptions password;
    OptionParser parser;
    DeclareMacOptions(parser, password);
    return std::string(
               "Usage: tarnwheel-cli verify [OPTION]...\n"
               "Finds the MAC block in standard input (text around it takes no part) and\n"
               "checks its code against the message under the password; an empty password\n"
               "checks with the program's fixed fallback key. Writes nothing to standard\n"
               "output; the verdict goes to standard error.\n"
               "\n") +
           parser.OptionsHelp() +
           "Without either the password is asked for on the terminal, without echo.\n"
           "\n"
           "Exit status: 0 the message is authenticated; 1 the comparison failed, or the\n"
           "input holds no MAC block; 2 a usage error.\n";
}

int VerifyCommand::Run(const std::vector<std::string>& args, Io& io) {
    PasswordOptions password;
    Session session;
    if (const auto stop = StartMacCommand(args, io, Name(), password, session)) return *stop;

    const std::string text = ReadAllInput(io);
    OptionPasswordRequest request(password, /*confirm=*/false, io, session.context);
    const std::optional<bool> identical = VerifyMacBlock(session, request, text);
    if (request.refusal()) return ReportUsageError(io, Name(), *request.refusal());
    if (!identical) {
        io.err << kProgramName << " " << Name() << ": no MAC authenticated message in the input\n";
        return kExitSkipped;
    }
    io.err << (*identical ? kMacIdenticalMessage : kMacFailureMessage) << "\n";
    io.err.flush();
    return *identical ? kExitOk : kExitSkipped;
}

}  // namespace tw::cli
