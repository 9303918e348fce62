#pragma once

#include "cli/command.h"

namespace tw::cli {

// Shows the size and the encoding format of files, as the status panel does.
class InfoCommand : public Command {
  public:
    std::string_view Name() const override { return "info"; }
    std::string_view Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, Io& io) override;
};

}  // namespace tw::cli
