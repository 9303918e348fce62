#include "cli/application.h"

#include <iomanip>

#include "cli/command_registry.h"
#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/option_parser.h"
#include "files/file_error.h"

namespace tw::cli {

namespace {

void WriteOverallHelp(const std::vector<std::unique_ptr<Command>>& commands, std::ostream& out) {
    out << "Usage: tarnwheel-cli COMMAND [OPTION]... [FILE]...\n"
           "Encrypts and decrypts files in place under a password or a key file, as the\n"
           "Tarnwheel desktop program does, with the same formats and settings.\n"
           "\n"
           "Commands:\n";
    std::size_t width = 0;
    for (const auto& command : commands) width = std::max(width, command->Name().size());
    for (const auto& command : commands) {
        out << "  " << std::left << std::setw(static_cast<int>(width) + 2)
            << std::string(command->Name()) << command->Summary() << "\n";
    }
    out << "\n"
           "  --help     show this help (COMMAND --help: the command's own)\n"
           "  --version  show the version\n"
           "\n"
           "Passwords are never taken from the command line: use --password-file or\n"
           "--password-fd, or type them when asked.\n";
}

}  // namespace

int RunApplication(const std::vector<std::string>& args, Io& io) {
    const std::vector<std::unique_ptr<Command>> commands = AllCommands();
    if (args.empty()) return ReportUsageError(io, "", "no command given");

    const std::string& first = args.front();
    if (first == "--help" || first == "-h") {
        WriteOverallHelp(commands, io.out);
        io.out.flush();
        return kExitOk;
    }
    if (first == "--version") {
        io.out << kProgramName << " " << TARNWHEEL_VERSION << "\n";
        io.out.flush();
        return kExitOk;
    }

    Command* command = FindCommand(commands, first);
    if (command == nullptr) {
        return ReportUsageError(
            io, "",
            (first.size() > 1 && first[0] == '-' ? "unknown option \"" : "unknown command \"") +
                first + "\"");
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (AsksForHelp(rest)) {
        io.out << command->Help();
        io.out.flush();
        return kExitOk;
    }
    try {
        return command->Run(rest, io);
    } catch (const FileError& error) {
        // Commands report their own input/output failures; this catches one
        // that slipped past, so that it still ends as one and not as a crash.
        return ReportIoError(io, command->Name(), error.what());
    }
}

}  // namespace tw::cli
