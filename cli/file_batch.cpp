#include "cli/file_batch.h"

#include <cstring>

#include "cipher/format_display.h"
#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/file_check.h"
#include "cli/printable.h"
#include "files/file_error.h"
#include "processing/file_step.h"

namespace tw::cli {

int ProcessFiles(Session& session, const std::vector<std::string>& files, std::string_view command,
                 Io& io) {
    ProcessingContext& context = session.context;
    const bool encrypting = context.IsEncrypt();
    const char* done = encrypting ? "encrypted" : "decrypted";
    int result = kExitOk;

    for (const std::string& path : files) {
        auto passOver = [&](const std::string& why) {
            io.out << Printable(path) << ": " << Printable(why) << "\n";
            result = kExitSkipped;
        };

        // A name that is no file at all is a bad argument, passed over with a
        // word; the window's list only ever holds files.
        if (const std::string why = NotAFileReason(path); !why.empty()) {
            passOver("skipped, " + why);
            continue;
        }
        // Detecting an encrypted file earlier in the batch rewrote the flag;
        // every file named here is encrypted as the options say. Detection of
        // a plain file leaves it as set here.
        if (encrypting) context.chained = IsOn(session.settings.chaining);

        FileOutcome outcome;
        try {
            outcome = ProcessListedFile(session, path);
        } catch (const FileError& error) {
            io.out.flush();
            return ReportIoError(io, command, error.what());
        }
        switch (outcome.kind) {
            case FileOutcome::Kind::Missing:
                passOver("skipped, no such file");
                break;
            case FileOutcome::Kind::InWantedState:
                passOver(encrypting ? "skipped, already encrypted (" + FormatDisplay(context) + ")"
                                    : std::string("skipped, not encrypted"));
                break;
            case FileOutcome::Kind::Refused:
                io.err << Printable(outcome.refusal.message) << "\n";
                io.err.flush();
                passOver("refused: " + outcome.refusal.reason);
                break;
            case FileOutcome::Kind::Interrupted:
                io.err << Printable(outcome.refusal.message) << " Run \"" << kProgramName
                       << " recover\" to finish or roll back the interrupted work.\n";
                io.err.flush();
                passOver("skipped, half processed by an interrupted run: run \"" +
                         std::string(kProgramName) + " recover\"");
                break;
            case FileOutcome::Kind::Done:
                io.out << Printable(path) << ": " << done << " as "
                       << Printable(outcome.renamed.newFullName) << "\n";
                break;
            case FileOutcome::Kind::KeptName:
                passOver(std::string(done) + ", but not renamed to " + outcome.renamed.newFullName +
                         ": " + std::strerror(outcome.renamed.error));
                break;
        }
    }
    io.out.flush();
    return result;
}

}  // namespace tw::cli
