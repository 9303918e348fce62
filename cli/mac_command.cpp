#include "cli/mac_command.h"

#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/password_options.h"
#include "cli/text_filter_support.h"
#include "text/mac.h"
#include "text/mac_block.h"

namespace tw::cli {

std::string_view MacCommand::Summary() const {
    return "seal standard input with a message authentication code";
}

std::string MacCommand::Help() const {
    PasswordOptions password;
    OptionParser parser;
    DeclareMacOptions(parser, password);
    return std::string(
               "Usage: tarnwheel-cli mac [OPTION]...\n"
               "Reads all of standard input and writes it to standard output unchanged,\n"
               "inside a MAC block whose last line carries a code of decimal digits that\n"
               "depends on every byte of the text and on the password. An empty password\n"
               "seals with the program's fixed fallback key. Empty input is refused.\n"
               "\n") +
           parser.OptionsHelp() +
           "Without either the password is asked for on the terminal, twice, without\n"
           "echo.\n"
           "\n" +
           kExitStatusHelp;
}

int MacCommand::Run(const std::vector<std::string>& args, Io& io) {
    PasswordOptions password;
    Session session;
    if (const auto stop = StartMacCommand(args, io, Name(), password, session)) return *stop;

    const std::string message = ReadAllInput(io);
    if (message.empty()) {
        // A block around nothing could never be checked: the check finds no
        // message in it.
        io.err << kProgramName << " " << Name()
               << ": the input is empty; there is nothing to seal\n";
        return kExitSkipped;
    }
    if (const auto refusal = MacSealRefusal(message)) {
        io.err << *refusal << "\n";
        return kExitSkipped;
    }
    OptionPasswordRequest request(password, /*confirm=*/true, io, session.context);
    const std::string code = ComputeMac(session, request, message);
    if (request.refusal()) return ReportUsageError(io, Name(), *request.refusal());

    io.out << BuildMacBlock(message, code);
    io.out.flush();
    return kExitOk;
}

}  // namespace tw::cli
