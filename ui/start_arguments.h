#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tw {

// The desktop program's own arguments: files and folders to select, and the
// two requests that need no window.

// Answers "--help" ("-h") or "--version" when one of them comes before any
// "--", writing to out; returns the exit status then, nothing otherwise. Run
// before the toolkit starts, so both work without a display.
std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& args, std::ostream& out);

struct StartArguments {
    std::vector<std::string> paths;
    // The first argument that looked like an option but is none of ours; the
    // program then refuses to start.
    std::string unknownOption;
};

// The arguments left once the toolkit has taken its own options: every one is
// a path, except that before "--" one starting with "-" (a lone "-" is a
// name) is an unknown option.
StartArguments ReadStartArguments(const std::vector<std::string>& args);

// The exit status of a start refused for an unknown option, as the command
// line program's usage errors.
inline constexpr int kExitUnknownOption = 2;

// What the program says when it refuses an unknown option.
std::string UnknownOptionMessage(const std::string& option);

}  // namespace tw
