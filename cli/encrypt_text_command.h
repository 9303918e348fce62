#pragma once

#include "cli/command.h"

namespace tw::cli {

// A filter: standard input becomes one ciphertext block on standard output,
// as Encrypt Selected Text does to a selection.
class EncryptTextCommand : public Command {
  public:
    std::string_view Name() const override { return "encrypt-text"; }
    std::string_view Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, Io& io) override;
};

}  // namespace tw::cli
