#include "cli/text_filter_support.h"

#include <algorithm>
#include <vector>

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

std::string ReadAllInput(Io& io) {
    std::string first(kInputBlock, '\0');
    first.resize(ReadInputBlock(io, first.data(), first.size()));
    if (first.size() < kInputBlock) return first;

    std::vector<std::string> blocks;
    blocks.push_back(std::move(first));
    std::size_t total = kInputBlock;
    for (;;) {
        std::string block(kInputBlock, '\0');
        block.resize(ReadInputBlock(io, block.data(), block.size()));
        total += block.size();
        const bool last = block.size() < kInputBlock;
        blocks.push_back(std::move(block));
        if (last) break;
    }
    std::string all;
    all.reserve(total);
    for (std::string& block : blocks) {
        all += block;
        std::string().swap(block);
    }
    return all;
}

std::optional<int> StartMacCommand(const std::vector<std::string>& args, Io& io,
                                   std::string_view command, PasswordOptions& password,
                                   Session& session) {
    OptionParser parser;
    AddPasswordOptions(parser, password);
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
        ImportKeyForText(session, boxes, std::string(body.substr(body.size() - keep)));
        if (context.skip) return false;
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
