#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/io.h"

namespace tw::cli {

// One sub-command of tarnwheel-cli ("encrypt", "info", ...). The application
// handles "--help" for it (printing Help()) before Run is called.
class Command {
  public:
    virtual ~Command() = default;

    virtual std::string_view Name() const = 0;
    // One line for the overall help's list of commands.
    virtual std::string_view Summary() const = 0;
    // The full text of "tarnwheel-cli NAME --help", ending with a line break.
    virtual std::string Help() const = 0;

    // args are the arguments after the command's name. Returns an ExitCode.
    virtual int Run(const std::vector<std::string>& args, Io& io) = 0;
};

}  // namespace tw::cli
