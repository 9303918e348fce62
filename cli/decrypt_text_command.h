#pragma once

#include "cli/command.h"

namespace tw::cli {

// A filter: finds the ciphertext block in standard input and writes the text
// before it, the plain text and the text after it, as Decrypt Selected Text
// does to a selection.
class DecryptTextCommand : public Command {
  public:
    std::string_view Name() const override { return "decrypt-text"; }
    std::string_view Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, Io& io) override;
};

}  // namespace tw::cli
