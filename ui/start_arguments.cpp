/*
 * Sorts the command line in two passes over the same kind of list. The first answers help and
 * version requests; the second splits the rest into paths and the first unknown option. The second
 * pass does not know "--help" or "--version" and would report them as unknown, so the first has to
 * run before it.
 */
#include "ui/start_arguments.h"

namespace tw {
namespace {

constexpr const char* kProgramName = "tarnwheel";

constexpr const char* kHelpText =
    "Usage: tarnwheel [OPTION]... [--] [FILE|FOLDER]...\n"
    "Starts the Tarnwheel desktop program. Each FILE is added to the list of files\n"
    "selected for processing, and the first one is shown in the editor; a FOLDER\n"
    "adds the files directly in it (not hidden ones).\n"
    "\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "  --         end of options: every argument after it is a file\n"
    "\n"
    "The standard options of the Qt toolkit (for example -platform NAME) are taken\n"
    "as well. Exit status: 0 the window was closed; 2 an option was not understood.\n";

}  // namespace

std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& args, std::ostream& out) {
    for (const std::string& arg : args) {
        // Whatever follows is a file name, even "--help".
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            out << kHelpText;
            out.flush();
            return 0;
        }
        if (arg == "--version") {
            out << kProgramName << " " << TARNWHEEL_VERSION << "\n";
            out.flush();
            return 0;
        }
    }
    return std::nullopt;
}

StartArguments ReadStartArguments(const std::vector<std::string>& args) {
    StartArguments result;
    bool options = true;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            // The marker itself is dropped, but a second "--" falls through to the last branch and
            // becomes a path.
            options = false;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            // Later unknown options are neither kept nor added to the paths.
            if (result.unknownOption.empty()) result.unknownOption = arg;
        } else {
            result.paths.push_back(arg);
        }
    }
    return result;
}

std::string UnknownOptionMessage(const std::string& option) {
    // The first operand must be a std::string, since two character pointers cannot be joined with
    // +.
    return std::string(kProgramName) + ": unknown option \"" + option + "\" (try " + kProgramName +
           " --help)";
}

}  // namespace tw
