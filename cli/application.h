#pragma once

#include <string>
#include <vector>

#include "cli/io.h"

namespace tw::cli {

// tarnwheel-cli as a whole: args are the arguments after the program's name.
// Handles the overall --help and --version, picks the command, shows a
// command's --help, and runs it. Returns the exit status.
int RunApplication(const std::vector<std::string>& args, Io& io);

}  // namespace tw::cli
