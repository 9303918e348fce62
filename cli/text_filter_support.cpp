#include "cli/text_filter_support.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "cipher/index_sequence.h"
#include "cipher/key_import.h"
#include "cipher/key_schedule.h"
#include "cli/command_arguments.h"
#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/session_start.h"

namespace tw::cli {

std::size_t ReadInputBlock(Io& io, char* data, std::size_t size) {
    io.in.read(data, static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(io.in.gcount());
}

void InputText::Free::operator()(char* p) const {
    std::free(p);
}

InputText ReadAllInput(Io& io) {
    InputText input;
    std::size_t capacity = kInputBlock;
    input.data_.reset(static_cast<char*>(std::malloc(capacity)));
    if (!input.data_) throw std::bad_alloc();
    for (;;) {
        input.size_ += ReadInputBlock(io, input.data_.get() + input.size_, capacity - input.size_);
        if (input.size_ < capacity) return input;
        capacity *= 2;
        char* grown = static_cast<char*>(std::realloc(input.data_.get(), capacity));
        if (grown == nullptr) throw std::bad_alloc();
        static_cast<void>(input.data_.release());
        input.data_.reset(grown);
    }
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

bool BuildTextKey(Session& session, desktop::MessageBoxes& boxes, std::string_view body) {
    ProcessingContext& context = session.context;
    if (context.useKeyFile) {
        context.skip = false;
        // The import reads only the body's last characters (the index
        // sequence); hand it those rather than a copy of a long body.
        const std::size_t keep = std::min(body.size(), kIndexSequenceLength);
        if (const auto refusal =
                ImportKeyForText(session, std::string(body.substr(body.size() - keep)))) {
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
