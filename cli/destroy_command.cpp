/*
 * Destroys the named files once consent is given. Run expands the operands into a list, asks on
 * the terminal unless --yes was given, then takes the paths one at a time. Each is looked at again
 * just before SecureDelete gets it, because the list may be out of date by then. A path that is
 * refused is reported and the loop goes on, while a FileError ends the run. The BatchReport is
 * kept across all paths and gives the exit status.
 */
#include "cli/destroy_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "cli/batch_options.h"
#include "cli/batch_report.h"
#include "cli/command_arguments.h"
#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/file_walk.h"
#include "files/file_error.h"
#include "processing/destroy_commands.h"
#include "processing/secure_delete.h"
#include "session/session.h"

namespace tw::cli {

namespace {

struct Options {
    BatchOptions batch;
    bool yes = false;
};

void Declare(OptionParser& parser, Options& options) {
    AddRecursiveOption(parser, options.batch,
                       "take each FILE that is a folder as the regular files in\n"
                       "it and its subfolders, not following symbolic links (the\n"
                       "folders themselves stay)");
    // The callback keeps a reference to options, so options must outlive the parsing; Run and Help
    // declare it before the parser in the same scope.
    parser.AddFlag("--yes", "destroy without asking first, as a script must",
                   [&options] { options.yes = true; });
    AddVerbosityOptions(parser, options.batch,
                        "also name what a folder's walk left out, and end with a\n"
                        "count on standard error");
}

// Trims white space at both ends, lower-cases the rest and accepts exactly "y" or "yes". So " YES
// " passes, while an empty answer or "yeah" counts as no.
bool IsYes(std::string answer) {
    // Without the cast, a byte above 127 would be negative where char is signed, and std::isspace
    // is undefined for such values.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    answer.erase(answer.begin(), std::find_if_not(answer.begin(), answer.end(), isSpace));
    // The reverse search stops at the last character that is not a space, and base() is the
    // position just after it. For "yes  " that erases from index 3 on; an answer of spaces alone
    // is already empty here, and nothing is erased.
    answer.erase(std::find_if_not(answer.rbegin(), answer.rend(), isSpace).base(), answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return answer == "y" || answer == "yes";
}

// The question the window asks, with the count its list shows.
std::string Question(std::size_t files) {
    // The capital N tells that a bare Enter declines, as IsYes rejects an empty answer.
    return std::to_string(files) + " file(s) selected for processing.\n" + kDestroyAllQuestion +
           " [y/N] ";
}

// Why a named path is not destroyed before anything is written to it, or
// empty when it is a regular file. A device or a pipe is never overwritten.
std::string NotDestroyedReason(const std::string& path, bool& symbolicLink) {
    symbolicLink = false;
    struct stat info {};
    // lstat looks at the link itself. With stat, a link to a regular file would pass as a regular
    // file and the test for links below could never hold.
    if (lstat(path.c_str(), &info) != 0) {
        // ENOTDIR means that an earlier part of the path is not a folder, as in "notes.txt/x", so
        // no such file can exist either.
        return errno == ENOENT || errno == ENOTDIR
                   ? "skipped, no such file"
                   : "skipped, " + std::string(std::strerror(errno));
    }
    if (S_ISLNK(info.st_mode)) {
        symbolicLink = true;
        return "refused: a symbolic link";
    }
    if (!S_ISREG(info.st_mode)) return "skipped, not a regular file";
    return {};
}

}  // namespace

std::string_view DestroyCommand::Summary() const {
    return "overwrite files three times and delete them";
}

std::string DestroyCommand::Help() const {
    Options options;
    OptionParser parser;
    Declare(parser, options);
    // The shared kExitStatusHelp does not fit here: this command also has status 4, and its status
    // 2 covers a missing terminal. The text must be kept in step with what Run returns.
    return std::string(
               "Usage: tarnwheel-cli destroy [OPTION]... [--] FILE...\n"
               "Overwrites each FILE three times (a random byte, its complement, zeros),\n"
               "each pass flushed to disk, writes a short notice over its start and\n"
               "deletes it. A file that could not be overwritten is not deleted. A\n"
               "symbolic link is refused: destroy the file it points to by its own name.\n"
               "Journaling file systems, SSDs and snapshots may keep older copies of the\n"
               "data that no overwriting reaches.\n"
               "\n"
               "On a terminal the command asks before it destroys anything; without one\n"
               "it destroys nothing unless --yes is given.\n"
               "\n") +
           parser.OptionsHelp() +
           "\n"
           "Exit status: 0 all went well; 1 a file was skipped or refused (the others were\n"
           "destroyed); 2 a usage error, or no terminal to ask on and no --yes; 3 an\n"
           "input/output error stopped the command (files before it are destroyed, later\n"
           "ones untouched); 4 the question was answered no, nothing was destroyed.\n";
}

int DestroyCommand::Run(const std::vector<std::string>& args, Io& io) {
    Options options;
    OptionParser parser;
    Declare(parser, options);
    const auto files = ParseCommandArguments(parser, args, Operands::Files, io, Name());
    if (!files) return kExitUsage;

    const std::vector<ListedPath> paths = ListOperands(*files, options.batch.recursive);
    // Only entries listed as files count. When there are none, no question is asked and no
    // terminal is needed, but the loop below still goes through the list.
    const auto count = static_cast<std::size_t>(
        std::count_if(paths.begin(), paths.end(),
                      [](const ListedPath& path) { return path.kind == ListedPath::Kind::File; }));
    if (!options.yes && count > 0) {
        if (!io.terminal.Available()) {
            return ReportUsageError(io, Name(),
                                    "no terminal to ask on: give --yes to destroy without asking");
        }
        const auto answer = io.terminal.ReadLine(Question(count));
        // No answer at all is treated like a no, so only a clear yes goes on to the loop.
        if (!answer || !IsYes(*answer)) {
            io.err << kProgramName << " " << Name() << ": nothing destroyed\n";
            io.err.flush();
            return kExitDeclined;
        }
    }

    Session session;
    BatchReport report(io, Name(), options.batch.verbosity);
    // SecureDelete is given just the session and the path, so the report's progress has to be in
    // the session before the loop starts.
    session.progress = report.progress();
    report.Begin(paths);
    for (const ListedPath& listed : paths) {
        if (!report.Take(listed)) continue;
        const std::string& path = listed.path;
        bool symbolicLink = false;
        // An empty reason means a regular file. Since the check is made on each turn, a path
        // listed twice is destroyed the first time and found missing, and so skipped, the second.
        if (const std::string why = NotDestroyedReason(path, symbolicLink); !why.empty()) {
            if (symbolicLink) report.Message(SymbolicLinkRefusal(path));
            report.PassedOver(path, why);
            continue;
        }
        report.StartFile(path);
        try {
            SecureDelete(session, path);
        } catch (const FileError& error) {
            // Returning here leaves the later paths untouched, and the failed file is never
            // reported as destroyed.
            return report.IoFailure(error.what());
        }
        report.EndFile();
        report.Done(path, "destroyed");
    }
    return report.Finish("destroyed");
}

}  // namespace tw::cli
