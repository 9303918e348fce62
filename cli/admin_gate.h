#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/io.h"

namespace tw::cli {

// Where the administrator password comes from when the settings require it.
struct AdminPasswordOptions {
    std::optional<std::string> passwordFile;  // --admin-password-file F
    std::optional<int> passwordFd;            // --admin-password-fd N
};

// Takes --admin-password-file and --admin-password-fd (as "--name VALUE" or
// "--name=VALUE") out of a command's arguments, up to a "--". Every command
// accepts them, so they are handled before the command sees its arguments.
// Returns an error message for the user when a value is missing or wrong.
std::optional<std::string> TakeAdminPasswordOptions(std::vector<std::string>& args,
                                                    AdminPasswordOptions& options);

// The paragraph that closes the overall help and every command's help.
extern const char* const kAdminGateHelp;

// With the settings requiring the administrator password, gets it (from the
// options, else on the terminal) and checks it against the administrator
// record. nullopt when the command may run; otherwise the exit status, the
// reason already reported: kExitUsage when no password can be had,
// kExitSkipped for a wrong one, kExitIoError when a state file cannot be read.
std::optional<int> PassAdministratorGate(const AdminPasswordOptions& options, Io& io,
                                         std::string_view command);

}  // namespace tw::cli
