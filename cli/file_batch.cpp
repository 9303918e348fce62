#include "cli/file_batch.h"

#include <cstring>
#include <optional>

#include "cipher/format_detection.h"
#include "cipher/format_display.h"
#include "cipher/lasting_batch.h"
#include "cli/diagnostics.h"
#include "cli/file_check.h"
#include "files/file_error.h"
#include "processing/file_step.h"

namespace tw::cli {

const char* const kRecursiveFileCommandHelp =
    "take each FILE that is a folder as the regular files in\n"
    "it and its subfolders, not following symbolic links and\n"
    "leaving out the key file and the password file";

std::vector<WalkExclusion> WalkExclusions(const PasswordOptions& options) {
    std::vector<WalkExclusion> exclusions;
    if (options.keyFile) exclusions.push_back({*options.keyFile, "the key file"});
    if (options.passwordFile) exclusions.push_back({*options.passwordFile, "the password file"});
    return exclusions;
}

namespace {

// The format a file now has, for --verbose; read from its trailer so that it
// is what the next command will find there.
std::string FormatOnDisk(const std::string& path) {
    try {
        ProcessingContext probe;
        DetectEncodingFormat(probe, path);
        return FormatDisplay(probe);
    } catch (const FileError&) {
        return "format unknown";
    }
}

}  // namespace

int ProcessFiles(Session& session, const std::vector<ListedPath>& paths, BatchReport& report) {
    ProcessingContext& context = session.context;
    const bool encrypting = context.IsEncrypt();
    const char* done = encrypting ? "encrypted" : "decrypted";
    const bool verbose = report.verbosity() == Verbosity::Verbose;
    session.progress = report.progress();
    report.Begin(paths);

    // The files are flushed together once all are written; the journal keeps
    // each one's entry until then. Every file is lasting when the command
    // returns, also when it ends early on an error.
    LastingBatch lasting;
    struct Detach {
        Session& s;
        ~Detach() { s.lastingBatch = nullptr; }
    } detach{session};
    session.lastingBatch = &lasting;
    const auto makeLasting = [&]() -> std::optional<std::string> {
        try {
            lasting.MakeLasting();
        } catch (const FileError& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    };

    for (const ListedPath& listed : paths) {
        if (!report.Take(listed)) continue;
        const std::string& path = listed.path;

        // A name that is no file at all is a bad argument, passed over with a
        // word; the window's list only ever holds files.
        if (const std::string why = NotAFileReason(path); !why.empty()) {
            report.PassedOver(path, "skipped, " + why);
            continue;
        }
        // Detecting an encrypted file earlier in the batch rewrote the flag;
        // every file named here is encrypted as the options say. Detection of
        // a plain file leaves it as set here.
        if (encrypting) context.chained = IsOn(session.settings.chaining);

        FileOutcome outcome;
        std::string formatBefore;
        report.StartFile(path);
        try {
            outcome =
                ProcessListedFile(session, path, [&] { formatBefore = FormatDisplay(context); });
        } catch (const FileError& error) {
            if (const auto failed = makeLasting()) report.Message(*failed);
            return report.IoFailure(error.what());
        }
        report.EndFile();
        switch (outcome.kind) {
            case FileOutcome::Kind::Missing:
                report.PassedOver(path, "skipped, no such file");
                break;
            case FileOutcome::Kind::InWantedState:
                report.PassedOver(
                    path, encrypting ? "skipped, already encrypted (" + FormatDisplay(context) + ")"
                                     : std::string("skipped, not encrypted"));
                break;
            case FileOutcome::Kind::Refused:
                report.Message(outcome.refusal.message);
                report.PassedOver(path, "refused: " + outcome.refusal.reason);
                break;
            case FileOutcome::Kind::Interrupted:
                report.Message(outcome.refusal.message + " Run \"" + kProgramName +
                               " recover\" to finish or roll back the interrupted work.");
                report.PassedOver(path, "skipped, half processed by an interrupted run: run \"" +
                                            std::string(kProgramName) + " recover\"");
                break;
            case FileOutcome::Kind::Done: {
                std::string what = std::string(done) + " as " + outcome.renamed.newFullName;
                if (verbose) {
                    what += encrypting ? " (" + FormatOnDisk(outcome.renamed.newFullName) + ")"
                                       : " (was " + formatBefore + ")";
                }
                report.Done(path, what);
                break;
            }
            case FileOutcome::Kind::KeptName:
                report.PassedOver(path, std::string(done) + ", but not renamed to " +
                                            outcome.renamed.newFullName + ": " +
                                            std::strerror(outcome.renamed.error));
                break;
        }
    }
    if (const auto failed = makeLasting()) return report.IoFailure(*failed);
    return report.Finish(done);
}

}  // namespace tw::cli
