#include "cli/option_parser.h"

namespace tw::cli {

namespace {

// Where an option's help text starts on its line.
constexpr std::size_t kHelpColumn = 22;

}  // namespace

void OptionParser::AddFlag(std::string name, std::string help, std::function<void()> action) {
    Option option;
    option.name = std::move(name);
    option.flagAction = std::move(action);
    option.help = std::move(help);
    options_.push_back(std::move(option));
}

void OptionParser::AddContraryFlag(std::string name, std::function<void()> action) {
    Option option;
    option.name = std::move(name);
    option.flagAction = std::move(action);
    option.contrary = true;
    options_.push_back(std::move(option));
}

void OptionParser::AddValue(std::string name, std::string valueName, std::string help,
                            ValueAction action) {
    Option option;
    option.name = std::move(name);
    option.takesValue = true;
    option.valueAction = std::move(action);
    option.valueName = std::move(valueName);
    option.help = std::move(help);
    options_.push_back(std::move(option));
}

void OptionParser::AddUnlisted(std::string name, ValueAction action) {
    Option option;
    option.name = std::move(name);
    option.takesValue = true;
    option.valueAction = std::move(action);
    option.listed = false;
    options_.push_back(std::move(option));
}

void OptionParser::AddShortName(std::string shortName) {
    options_.back().shortName = std::move(shortName);
}

std::string OptionParser::OptionsHelp() const {
    std::string text;
    for (std::size_t k = 0; k < options_.size(); ++k) {
        const Option& option = options_[k];
        if (!option.listed || option.contrary) continue;
        std::string names = "  ";
        if (!option.shortName.empty()) names += option.shortName + ", ";
        names += option.name;
        if (!option.valueName.empty()) names += " " + option.valueName;
        for (std::size_t next = k + 1; next < options_.size() && options_[next].contrary; ++next) {
            names += ", " + options_[next].name;
        }
        // Names too long for the column get a line of their own.
        if (names.size() < kHelpColumn) {
            text += names + std::string(kHelpColumn - names.size(), ' ');
        } else {
            text += names + "\n" + std::string(kHelpColumn, ' ');
        }
        for (const char c : option.help) {
            text += c;
            if (c == '\n') text += std::string(kHelpColumn, ' ');
        }
        text += "\n";
    }
    return text;
}

const OptionParser::Option* OptionParser::Find(const std::string& name) const {
    for (const Option& option : options_) {
        if (option.name == name || (!option.shortName.empty() && option.shortName == name)) {
            return &option;
        }
    }
    return nullptr;
}

std::vector<const OptionParser::Option*> OptionParser::FindShortFlags(const std::string& arg,
                                                                      std::string& unknown) const {
    std::vector<const Option*> flags;
    for (std::size_t k = 1; k < arg.size(); ++k) {
        const std::string name = {'-', arg[k]};
        const Option* option = Find(name);
        if (option == nullptr || option->takesValue) {
            unknown = name;
            return {};
        }
        flags.push_back(option);
    }
    return flags;
}

OptionParser::Result OptionParser::Parse(const std::vector<std::string>& args) const {
    Result result;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (arg == "--") {
            result.operands.insert(result.operands.end(),
                                   args.begin() + static_cast<std::ptrdiff_t>(k) + 1, args.end());
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            result.operands.push_back(arg);
            continue;
        }

        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const Option* option = Find(name);
        if (option == nullptr && arg[1] != '-' && equals == std::string::npos && arg.size() > 2) {
            std::string unknown;
            const std::vector<const Option*> flags = FindShortFlags(arg, unknown);
            if (flags.empty()) {
                result.error = "unknown option \"" + unknown + "\" in \"" + arg + "\"";
                return result;
            }
            for (const Option* flag : flags) flag->flagAction();
            continue;
        }
        if (option == nullptr) {
            result.error = "unknown option \"" + name + "\"";
            return result;
        }
        if (!option->takesValue) {
            if (equals != std::string::npos) {
                result.error = "option " + name + " takes no value";
                return result;
            }
            option->flagAction();
            continue;
        }

        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (k + 1 < args.size()) {
            value = args[++k];
        } else {
            result.error = "option " + name + " needs a value";
            return result;
        }
        if (auto refusal = option->valueAction(value)) {
            result.error = "option " + name + ": " + *refusal;
            return result;
        }
    }
    return result;
}

bool AsksForHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") return false;
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}

}  // namespace tw::cli
