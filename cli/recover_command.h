#pragma once

#include "cli/command.h"

namespace tw::cli {

// Finishes or rolls back the files that an interrupted encrypt or decrypt
// left half processed, as the journal names them.
class RecoverCommand : public Command {
  public:
    std::string_view Name() const override { return "recover"; }
    std::string_view Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, Io& io) override;
};

}  // namespace tw::cli
