#pragma once

#include "cli/command.h"

namespace tw::cli {

// Decrypts files in place, as the Decrypt command does for each selected file.
class DecryptCommand : public Command {
  public:
    std::string_view Name() const override { return "decrypt"; }
    std::string_view Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, Io& io) override;
};

}  // namespace tw::cli
