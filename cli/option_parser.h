#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw::cli {

// Parses "--name" flags and "--name VALUE" / "--name=VALUE" options, mixed
// freely with operands; "--" ends the options, so a file may be called
// "--chain". A flag may also have a short name ("-r"), and short flags may be
// written together ("-rq" is "-r -q"). A lone "-" is an operand.
//
// Each option is declared with its help, and the help's option lines are made
// from the declarations, so the help lists exactly what a command accepts.
// A help text may hold line breaks; its later lines are indented like its first.
class OptionParser {
  public:
    // Returns an error message to refuse the value, or nullopt to accept it.
    using ValueAction = std::function<std::optional<std::string>(const std::string& value)>;

    void AddFlag(std::string name, std::string help, std::function<void()> action);
    // A flag that says the opposite of the one declared just before it; the
    // help names both on one line: "--chain, --no-chain".
    void AddContraryFlag(std::string name, std::function<void()> action);
    // valueName stands for the value in the help ("--key-file K").
    void AddValue(std::string name, std::string valueName, std::string help, ValueAction action);
    // An option that is understood, so that its refusal can say why, but not
    // offered: the help does not list it.
    void AddUnlisted(std::string name, ValueAction action);
    // A flag the help does not list either: for measuring the program, not
    // for using it.
    void AddUnlistedFlag(std::string name, std::function<void()> action);
    // Gives the flag declared last a short name as well ("-r" beside
    // "--recursive"); the help names both: "-r, --recursive".
    void AddShortName(std::string shortName);

    // Options that contradict one another (besides a flag and its contrary
    // flags, which always do): giving two of them is a usage error.
    void AddConflict(std::vector<std::string> names);

    // The help's lines for the options, in their declared order.
    std::string OptionsHelp() const;

    struct Result {
        std::vector<std::string> operands;
        std::string error;  // empty when the arguments were understood
        bool ok() const { return error.empty(); }
    };

    // Runs the actions in argument order. Stops at the first error: among
    // them two options that contradict each other (a flag and its contrary,
    // or a declared conflict), or one value option given twice with
    // different values, rather than letting the last one win. Repeating an
    // option as it was is no conflict.
    Result Parse(const std::vector<std::string>& args) const;

  private:
    struct Option {
        std::string name;
        std::string shortName;
        bool takesValue = false;
        std::function<void()> flagAction;
        ValueAction valueAction;
        std::string valueName;
        std::string help;
        bool listed = true;
        bool contrary = false;  // shown with the option before it
    };
    const Option* Find(const std::string& name) const;
    // The flags of "-rq", or the first letter that names no short flag.
    std::vector<const Option*> FindShortFlags(const std::string& arg, std::string& unknown) const;
    // The options that contradict name.
    std::vector<std::string> ContraryTo(const std::string& name) const;

    std::vector<Option> options_;
    std::vector<std::vector<std::string>> conflicts_;
};

// "--help" (or "-h") among the options of args, before any "--".
bool AsksForHelp(const std::vector<std::string>& args);

}  // namespace tw::cli
