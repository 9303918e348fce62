/*
 * Holds a command back until the administrator password has been given, when the settings ask for
 * one. First the two password options are lifted out of the arguments into AdminPasswordOptions;
 * then the gate reads the settings and, only if they require it, the administrator record and a
 * password from the file, the descriptor or the terminal. While the requirement is off, none of
 * those sources is touched. An empty result from a step means go on; a filled one carries the
 * error text or the exit status.
 */
#include "cli/admin_gate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/password_options.h"
#include "files/file_error.h"
#include "files/file_path.h"
#include "settings/admin_record.h"
#include "settings/settings_file.h"

namespace tw::cli {

const char* const kAdminGateHelp =
    "When the settings require the administrator password (the desktop program's\n"
    "\"Require password to run Tarnwheel\"), every command asks for it first and\n"
    "does not run without it:\n"
    "  --admin-password-file F  the administrator password is the first line of F\n"
    "  --admin-password-fd N    it is the first line read from file descriptor N\n"
    "Without either it is asked for on the terminal. Exit status 2 when none is\n"
    "given, 1 when it is wrong. This is a lock on starting the program, not\n"
    "encryption: it protects no file, and whoever may write the settings file can\n"
    "switch it off.\n";

namespace {

constexpr std::string_view kFileOption = "--admin-password-file";
constexpr std::string_view kFdOption = "--admin-password-fd";

std::optional<std::string> Accept(std::string_view name, const std::string& value,
                                  AdminPasswordOptions& options) {
    if (name == kFileOption) {
        // Only the path is kept here; whether the file can be read shows when the gate needs the
        // password.
        options.passwordFile = value;
        return std::nullopt;
    }
    return ParseDescriptorNumber(value, options.passwordFd);
}

std::string RecordPath(const Io& io) {
    // A path set in io goes first; otherwise the record is looked for beside the settings file.
    if (!io.adminRecordPath.empty()) return io.adminRecordPath;
    return FolderOf(io.settingsPath) + "/" + kAdminRecordFileName;
}

// The administrator password from the options or the terminal, or the reason
// there is none.
std::optional<std::string> ObtainAdminPassword(const AdminPasswordOptions& options, Io& io,
                                               std::string& password) {
    int error = 0;
    if (options.passwordFile) {
        auto line = ReadFirstLineOfFile(*options.passwordFile, &error);
        if (!line) {
            return "administrator password file \"" + *options.passwordFile +
                   "\": " + std::strerror(error);
        }
        password = std::move(*line);
    } else if (options.passwordFd) {
        auto line = ReadFirstLine(*options.passwordFd, false, &error);
        if (!line) {
            return "administrator password descriptor " + std::to_string(*options.passwordFd) +
                   ": " + std::strerror(error);
        }
        password = std::move(*line);
    } else {
        // Checking first turns a missing terminal, as in a script, into a message naming the
        // options to use instead.
        if (!io.terminal.Available()) {
            return "the settings require the administrator password and there is no terminal "
                   "to ask on: use --admin-password-file or --admin-password-fd";
        }
        auto line = io.terminal.ReadSecret("Administrator password: ");
        if (line) password = std::move(*line);
    }
    // An empty first line and a prompt that returned nothing both end here, as no password given
    // (exit status 2) and not as a wrong one (1).
    if (password.empty()) return "no administrator password given";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> TakeAdminPasswordOptions(std::vector<std::string>& args,
                                                    AdminPasswordOptions& options) {
    std::vector<std::string> kept;
    kept.reserve(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The "--" itself is kept along with what follows, so the command can still tell where its
        // options end.
        if (arg == "--") {
            kept.insert(kept.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        std::optional<std::string> refusal;
        bool taken = false;
        for (const std::string_view name : {kFileOption, kFdOption}) {
            if (arg == name) {
                // The next argument is the value whatever it looks like: "--admin-password-file
                // --quiet" names a file called "--quiet".
                if (i + 1 >= args.size()) return std::string(name) + " needs a value";
                refusal = Accept(name, args[++i], options);
                taken = true;
            } else if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
                       arg[name.size()] == '=') {
                // Only a "=" straight after the name counts, so a longer word such as
                // "--admin-password-files" is left to the command.
                refusal = Accept(name, arg.substr(name.size() + 1), options);
                taken = true;
            }
            if (taken) break;
        }
        if (refusal) return refusal;
        if (!taken) kept.push_back(arg);
    }
    if (options.passwordFile && options.passwordFd) {
        return "give either --admin-password-file or --admin-password-fd, not both";
    }
    // Replaced only on success: after a refusal the arguments are as they came, and arg could
    // refer into them throughout the loop.
    args = std::move(kept);
    return std::nullopt;
}

std::optional<int> PassAdministratorGate(const AdminPasswordOptions& options, Io& io,
                                         std::string_view command) {
    SettingsRecord settings;
    std::string stored;
    bool haveRecord = false;
    // A failure to read either file stops the command with an input/output error; it does not
    // count as the requirement being off.
    try {
        ReadSettingsFile(io.settingsPath, settings);
        if (!IsOn(settings.adminRequired)) return std::nullopt;
        haveRecord = ReadAdminRecord(RecordPath(io), stored);
    } catch (const FileError& error) {
        return ReportIoError(io, command, error.what());
    }

    std::string password;
    if (auto refusal = ObtainAdminPassword(options, io, password)) {
        return ReportUsageError(io, command, *refusal);
    }
    // Without a record the desktop program would create one holding the
    // initial password; until it has, that password is the one in force.
    const bool right =
        haveRecord ? AdminPasswordMatches(stored, password) : password == InitialAdminPassword();
    // Wiped before the result is acted on, so that the right and the wrong password are both
    // covered.
    WipeSecret(password);
    if (right) return std::nullopt;
    io.err << kProgramName << " " << command << ": wrong administrator password\n";
    io.err.flush();
    return kExitSkipped;
}

}  // namespace tw::cli
