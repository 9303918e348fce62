#include "cli/command_registry.h"

#include "cli/decrypt_command.h"
#include "cli/decrypt_text_command.h"
#include "cli/destroy_command.h"
#include "cli/encrypt_command.h"
#include "cli/encrypt_text_command.h"
#include "cli/info_command.h"
#include "cli/mac_command.h"
#include "cli/recover_command.h"
#include "cli/verify_command.h"

namespace tw::cli {

namespace {

template <class C>
void Register(std::vector<std::unique_ptr<Command>>& commands) {
    commands.push_back(std::make_unique<C>());
}

}  // namespace

std::vector<std::unique_ptr<Command>> AllCommands() {
    std::vector<std::unique_ptr<Command>> commands;
    // The one place commands are registered. A new command is a class derived
    // from Command in its own cli/<name>_command.{h,cpp}; include its header
    // above and add one line here. The overall help lists them in this order.
    Register<EncryptCommand>(commands);
    Register<DecryptCommand>(commands);
    Register<InfoCommand>(commands);
    Register<DestroyCommand>(commands);
    Register<RecoverCommand>(commands);
    Register<EncryptTextCommand>(commands);
    Register<DecryptTextCommand>(commands);
    Register<MacCommand>(commands);
    Register<VerifyCommand>(commands);
    return commands;
}

Command* FindCommand(const std::vector<std::unique_ptr<Command>>& commands, std::string_view name) {
    for (const auto& command : commands) {
        if (command->Name() == name) return command.get();
    }
    return nullptr;
}

}  // namespace tw::cli
