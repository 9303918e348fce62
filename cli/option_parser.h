#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw::cli {

// Parses "--name" flags and "--name VALUE" / "--name=VALUE" options, mixed
// freely with operands; "--" ends the options, so a file may be called
// "--chain". There are no short options: a lone "-" is an operand.
class OptionParser {
  public:
    // Returns an error message to refuse the value, or nullopt to accept it.
    using ValueAction = std::function<std::optional<std::string>(const std::string& value)>;

    void AddFlag(std::string name, std::function<void()> action);
    void AddValue(std::string name, ValueAction action);
    // Options that contradict one another ("--chain" and "--no-chain"): giving
    // more than one of them is a usage error, not a matter of which came last.
    void AddConflict(std::vector<std::string> names);

    struct Result {
        std::vector<std::string> operands;
        std::string error;  // empty when the arguments were understood
        bool ok() const { return error.empty(); }
    };

    // Runs the actions in argument order. Stops at the first error: among
    // them two options of one conflict, or one value option given twice with
    // different values. Repeating an option as it was is no conflict.
    Result Parse(const std::vector<std::string>& args) const;

  private:
    struct Option {
        std::string name;
        bool takesValue = false;
        std::function<void()> flagAction;
        ValueAction valueAction;
    };
    const Option* Find(const std::string& name) const;

    std::vector<Option> options_;
    std::vector<std::vector<std::string>> conflicts_;
};

// "--help" (or "-h") among the options of args, before any "--".
bool AsksForHelp(const std::vector<std::string>& args);

}  // namespace tw::cli
