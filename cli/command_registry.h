#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace tw::cli {

// Every command of tarnwheel-cli, in the order the overall help lists them.
std::vector<std::unique_ptr<Command>> AllCommands();

// The command of that name among commands, or null.
Command* FindCommand(const std::vector<std::unique_ptr<Command>>& commands, std::string_view name);

}  // namespace tw::cli
