#include "cli/option_parser.h"

#include <algorithm>
#include <map>

namespace tw::cli {

void OptionParser::AddFlag(std::string name, std::function<void()> action) {
    options_.push_back({std::move(name), false, std::move(action), nullptr});
}

void OptionParser::AddValue(std::string name, ValueAction action) {
    options_.push_back({std::move(name), true, nullptr, std::move(action)});
}

void OptionParser::AddConflict(std::vector<std::string> names) {
    conflicts_.push_back(std::move(names));
}

const OptionParser::Option* OptionParser::Find(const std::string& name) const {
    for (const Option& option : options_) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

OptionParser::Result OptionParser::Parse(const std::vector<std::string>& args) const {
    Result result;
    std::map<std::string, std::string> given;  // option name -> its value ("" for a flag)
    // A second option of a conflict already given, or the same value option
    // with another value, stops the parse.
    auto conflict = [&](const std::string& name, const std::string& value) -> bool {
        if (const auto seen = given.find(name); seen != given.end() && seen->second != value) {
            result.error = "option " + name + " given twice, as \"" + seen->second +
                           "\" and as \"" + value + "\"";
            return true;
        }
        for (const auto& names : conflicts_) {
            if (std::find(names.begin(), names.end(), name) == names.end()) continue;
            for (const std::string& other : names) {
                if (other != name && given.count(other)) {
                    result.error = "options " + other + " and " + name +
                                   " contradict each other: give one, not both";
                    return true;
                }
            }
        }
        given[name] = value;
        return false;
    };
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (arg == "--") {
            result.operands.insert(result.operands.end(), args.begin() + k + 1, args.end());
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            result.operands.push_back(arg);
            continue;
        }

        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const Option* option = Find(name);
        if (option == nullptr) {
            result.error = "unknown option \"" + name + "\"";
            return result;
        }
        if (!option->takesValue) {
            if (equals != std::string::npos) {
                result.error = "option " + name + " takes no value";
                return result;
            }
            if (conflict(name, "")) return result;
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
        if (conflict(name, value)) return result;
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
