/*
 * Takes a command line from its arguments to an exit status. Overall help and version are answered
 * at once; otherwise the first argument picks a command, whose own help is shown before any
 * password is asked for. For a real run the administrator options are taken out of the remaining
 * arguments, the administrator gate has to let the command pass, and only then does the command
 * see what is left.
 */
#include "cli/application.h"

#include <iomanip>

#include "cli/admin_gate.h"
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
    // The first pass finds the longest name so that the summaries line up. If that is 7
    // characters, names are padded to 9 and, with the two leading spaces, the summaries start
    // after 11.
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
           "Options may come before, between and after the files; \"--\" ends them.\n"
           "Passwords are never taken from the command line: use --password-file,\n"
           "--password-fd or --password-env, or type them when asked.\n"
           "\n"
           "Exit status:\n"
           "  0  all went well\n"
           "  1  a file was skipped or refused, the others were processed (verify: the\n"
           "     message did not authenticate; the text commands: the input was refused)\n"
           "  2  a usage error: a bad command, option or value, or no way to get a\n"
           "     password or a confirmation\n"
           "  3  an input/output error stopped the command: files before it are done,\n"
           "     and the few begun beside it; later ones untouched\n"
           "  4  the question before destroying was answered no: nothing was destroyed\n"
           "\n"
        << kAdminGateHelp;
}

}  // namespace

int RunApplication(const std::vector<std::string>& args, Io& io) {
    // The list owns the commands and must outlive the plain pointer taken from it below, so it
    // stays here until Run is done.
    const std::vector<std::unique_ptr<Command>> commands = AllCommands();
    // This has to come before args.front(), which needs at least one argument.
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
    // The wording follows the argument's look: "-x" is called an unknown option, while a lone "-"
    // is called an unknown command.
    if (command == nullptr) {
        return ReportUsageError(
            io, "",
            (first.size() > 1 && first[0] == '-' ? "unknown option \"" : "unknown command \"") +
                first + "\"");
    }
    // A copy, because args is constant and the administrator options are cut out of the list
    // before the command gets it.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (AsksForHelp(rest)) {
        io.out << command->Help() << "\n" << kAdminGateHelp;
        io.out.flush();
        return kExitOk;
    }
    AdminPasswordOptions admin;
    if (auto refusal = TakeAdminPasswordOptions(rest, admin)) {
        return ReportUsageError(io, command->Name(), *refusal);
    }
    if (auto refused = PassAdministratorGate(admin, io, command->Name())) return *refused;
    try {
        return command->Run(rest, io);
    } catch (const FileError& error) {
        // Commands report their own input/output failures; this catches one
        // that slipped past, so that it still ends as one and not as a crash.
        return ReportIoError(io, command->Name(), error.what());
    }
}

}  // namespace tw::cli
