#pragma once

#include "cli/command.h"

namespace tw::cli {

// Securely deletes files, as the Destroy command does for the selected files:
// each is overwritten three times, given the notice and deleted. Asks first
// on the terminal; a script says --yes.
class DestroyCommand : public Command {
  public:
    std::string_view Name() const override { return "destroy"; }
    std::string_view Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, Io& io) override;
};

}  // namespace tw::cli
