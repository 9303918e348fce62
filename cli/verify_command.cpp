#include "cli/verify_command.h"

#include <optional>

#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/password_options.h"
#include "cli/sealed_message_follower.h"
#include "cli/text_filter_support.h"
#include "text/mac.h"
#include "text/mac_block.h"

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
           "Without any of them the password is asked for on the terminal, without echo.\n"
           "\n"
           "Exit status: 0 the message is authenticated; 1 the comparison failed, or the\n"
           "input holds no MAC block; 2 a usage error; 3 standard input could not be read.\n";
}

int VerifyCommand::Run(const std::vector<std::string>& args, Io& io) {
    PasswordOptions password;
    Session session;
    if (const auto stop = StartMacCommand(args, io, Name(), password, session)) return *stop;

    OptionPasswordRequest request(password, /*confirm=*/false, io, session.context);
    // A password that no one is asked for (a regular file, the environment)
    // is taken before the input, so that the code can be worked out while
    // the message arrives. Should that fail, it is asked for again, and the
    // failure reported, only once the text turns out to hold a message.
    std::optional<SecretString> key;
    if (PasswordTakenWithoutAsking(password)) {
        SecretString early = PrepareMacKey(session, request);
        if (!request.refusal()) key = std::move(early);
    }
    SealedMessageFollower follower(key ? &*key : nullptr);
    const InputText text = ReadAllInput(io, &follower);
    const SealedMessageView sealed = follower.Sealed(text.view());
    std::optional<bool> identical;
    if (!sealed.message.empty()) {
        if (!key) {
            key = PrepareMacKey(session, request);
            if (request.refusal()) return ReportUsageError(io, Name(), *request.refusal());
        }
        identical = SameCode(follower.CodeOf(text.view(), sealed.message, *key), sealed.storedCode);
    }
    if (!identical) {
        io.err << kProgramName << " " << Name() << ": no MAC authenticated message in the input\n";
        return kExitSkipped;
    }
    io.err << (*identical ? kMacIdenticalMessage : kMacFailureMessage) << "\n";
    io.err.flush();
    return *identical ? kExitOk : kExitSkipped;
}

}  // namespace tw::cli
