#include "cli/text_filter_support.h"

#include <iterator>

#include "cipher/key_import.h"
#include "cipher/key_schedule.h"
#include "cli/command_arguments.h"
#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/session_start.h"

namespace tw::cli {

std::string ReadAllInput(Io& io) {
    return std::string(std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>());
}

void DeclareMacOptions(OptionParser& parser, PasswordOptions& password) {
    AddPasswordOptions(parser, password, KeyFileOption::Unlisted);
}

std::optional<int> StartMacCommand(const std::vector<std::string>& args, Io& io,
                                   std::string_view command, PasswordOptions& password,
                                   Session& session) {
    OptionParser parser;
    DeclareMacOptions(parser, password);
    if (!ParseCommandArguments(parser, args, Operands::None, io, command)) return kExitUsage;
    if (password.keyFile) return ReportUsageError(io, command, "a key file plays no part in a MAC");
    if (!StartCommandSession(session, io, command)) return kExitIoError;
    return std::nullopt;
}

bool BuildTextKey(Session& session, desktop::MessageBoxes& boxes, const std::string& text) {
    ProcessingContext& context = session.context;
    if (context.useKeyFile) {
        context.skip = false;
        if (const auto refusal = ImportKeyForText(session, text)) {
            boxes.ShowMessage(desktop::MessageKind::Error, refusal->message,
                              desktop::MessageButtons::Ok);
            return false;
        }
        context.password += context.keyMask;
    }
    session.schedule.params = TextParams;
    BuildKeySchedule(session.schedule, session.generator, context.password);
    return true;
}

void OptionPasswordRequest::ShowModal() {
    refusal_ = ObtainPassword(options_, confirm_, io_, context_);
}

}  // namespace tw::cli
