#pragma once

#include "cli/command.h"

namespace tw::cli {

// Encrypts files in place under a password or a key file, as the Encrypt
// command does for each selected file.
class EncryptCommand : public Command {
  public:
    std::string_view Name() const override { return "encrypt"; }
    std::string_view Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, Io& io) override;
};

}  // namespace tw::cli
