#pragma once

#include "cli/command.h"

namespace tw::cli {

// Checks the MAC block in standard input, as Authenticate Selected Text does;
// the verdict is the exit status and the program's message.
class VerifyCommand : public Command {
  public:
    std::string_view Name() const override { return "verify"; }
    std::string_view Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, Io& io) override;
};

}  // namespace tw::cli
