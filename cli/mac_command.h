#pragma once

#include "cli/command.h"

namespace tw::cli {

// A filter: seals standard input in a MAC block, as MAC Selected Text does.
class MacCommand : public Command {
  public:
    std::string_view Name() const override { return "mac"; }
    std::string_view Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, Io& io) override;
};

}  // namespace tw::cli
