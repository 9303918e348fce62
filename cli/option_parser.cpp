/*
 * Matches command-line words against declared options and runs their actions. The Add methods come
 * first and their order matters: a contrary flag belongs to the flags just before it, and
 * AddShortName applies to the last option added. Parse then goes through the words once, from left
 * to right, and stops at the first error, so the actions of earlier words have already run when an
 * error comes back. OptionsHelp builds its text from the same declarations.
 */
#include "cli/option_parser.h"

#include <algorithm>
#include <map>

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

// Takes no help text, because OptionsHelp shows the name on the line of the flag it is contrary
// to.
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

// Parse accepts such an option like any other; only OptionsHelp leaves it out.
void OptionParser::AddUnlistedFlag(std::string name, std::function<void()> action) {
    Option option;
    option.name = std::move(name);
    option.flagAction = std::move(action);
    option.listed = false;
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

// An option must have been added before, since back() on an empty vector is undefined.
void OptionParser::AddShortName(std::string shortName) {
    options_.back().shortName = std::move(shortName);
}

// Each name in the list rules out all the others in it. A name may stand in several lists.
void OptionParser::AddConflict(std::vector<std::string> names) {
    conflicts_.push_back(std::move(names));
}

// Gathers the names from two sources, the group the option was declared in and the lists of
// AddConflict. A name found in both comes twice, which does not matter to Parse: it stops at the
// first one that was given.
std::vector<std::string> OptionParser::ContraryTo(const std::string& name) const {
    std::vector<std::string> contrary;
    // A flag and the contrary flags declared right after it form one group.
    for (std::size_t k = 0; k < options_.size();) {
        // With a flag at 0 and contrary flags at 1 and 2, end becomes 3, and the next group starts
        // there.
        std::size_t end = k + 1;
        while (end < options_.size() && options_[end].contrary) ++end;
        bool inGroup = false;
        for (std::size_t j = k; j < end; ++j) inGroup = inGroup || options_[j].name == name;
        if (inGroup) {
            for (std::size_t j = k; j < end; ++j) {
                if (options_[j].name != name) contrary.push_back(options_[j].name);
            }
        }
        k = end;
    }
    for (const auto& names : conflicts_) {
        if (std::find(names.begin(), names.end(), name) == names.end()) continue;
        for (const std::string& other : names) {
            if (other != name) contrary.push_back(other);
        }
    }
    return contrary;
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
        // The contrary flags skipped above are shown here, after the name of the flag they follow.
        for (std::size_t next = k + 1; next < options_.size() && options_[next].contrary; ++next) {
            names += ", " + options_[next].name;
        }
        // Names too long for the column get a line of their own.
        if (names.size() < kHelpColumn) {
            // Names of 21 characters leave one space before the help text. At 22 there would be
            // none, so they take the other branch.
            text += names + std::string(kHelpColumn - names.size(), ' ');
        } else {
            text += names + "\n" + std::string(kHelpColumn, ' ');
        }
        for (const char c : option.help) {
            text += c;
            // Indents the continuation lines to the same column, so a help text brings its own
            // line breaks but no indentation.
            if (c == '\n') text += std::string(kHelpColumn, ' ');
        }
        text += "\n";
    }
    return text;
}

// The first match in the order of declaration wins. The pointer leads into options_, so adding
// another option may make it invalid.
const OptionParser::Option* OptionParser::Find(const std::string& name) const {
    for (const Option& option : options_) {
        if (option.name == name || (!option.shortName.empty() && option.shortName == name)) {
            return &option;
        }
    }
    return nullptr;
}

// Splits a word such as "-ab" into "-a" and "-b". A letter that is unknown or takes a value
// refuses the whole word before any of its actions has run. An empty result can only mean refusal,
// because Parse passes words with at least two letters after the dash.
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
    std::map<std::string, std::string> given;  // option name -> its value ("" for a flag)
    // Sets the error and returns true when the option clashes with an earlier one, and otherwise
    // records it. The same value again is no clash: "--x=1 --x=1" passes, while "--x=1 --x=2" is
    // refused. A flag is recorded with an empty value, so repeating it passes too.
    auto contradicts = [&](const std::string& name, const std::string& value) {
        if (const auto seen = given.find(name); seen != given.end() && seen->second != value) {
            result.error = "option " + name + " given twice, as \"" + seen->second +
                           "\" and as \"" + value + "\"";
            return true;
        }
        for (const std::string& other : ContraryTo(name)) {
            if (given.count(other)) {
                result.error = "options " + other + " and " + name +
                               " contradict each other: give one, not both";
                return true;
            }
        }
        given[name] = value;
        return false;
    };
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        // The "--" itself is dropped, and all the words after it are operands even when they begin
        // with a dash.
        if (arg == "--") {
            result.operands.insert(result.operands.end(),
                                   args.begin() + static_cast<std::ptrdiff_t>(k) + 1, args.end());
            break;
        }
        // An empty word and a lone "-" count as operands.
        if (arg.size() < 2 || arg[0] != '-') {
            result.operands.push_back(arg);
            continue;
        }

        const std::size_t equals = arg.find('=');
        // Only the first "=" separates: "--x=a=b" gives the name "--x" and the value "a=b".
        // Without one, equals is npos and substr takes the whole word.
        const std::string name = arg.substr(0, equals);
        const Option* option = Find(name);
        // Tried only after Find has failed on the whole word, so a declared name of several
        // letters after one dash comes before a group of short flags.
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
            if (contradicts(name, "")) return result;
            option->flagAction();
            continue;
        }

        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (k + 1 < args.size()) {
            // Moves k on as well, so that the loop does not read the value again as an option or
            // operand. The next word is taken whatever it looks like, even with a leading dash.
            value = args[++k];
        } else {
            result.error = "option " + name + " needs a value";
            return result;
        }
        // Comes before the action, so a clashing value never reaches it.
        if (contradicts(name, value)) return result;
        // The action returns the text of its refusal, or nothing when it takes the value.
        if (auto refusal = option->valueAction(value)) {
            result.error = "option " + name + ": " + *refusal;
            return result;
        }
    }
    return result;
}

// Works on the raw words, without the declared options. It stops at "--" because what follows are
// operands: in "-- --help" the second word is the name of a file.
bool AsksForHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") return false;
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}

}  // namespace tw::cli
