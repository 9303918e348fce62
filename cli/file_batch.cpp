#include "cli/file_batch.h"

#include <cerrno>
#include <cstring>

#include "cipher/file_error.h"
#include "cipher/format_detection.h"
#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/file_check.h"
#include "cli/format_display.h"
#include "cli/stream_message_boxes.h"
#include "processing/file_rename.h"
#include "processing/process_file.h"

namespace tw::cli {

namespace {

// The core's refusals begin with the path and " was skipped. "; the rest says
// why, which is what the file's line repeats.
std::string RefusalReason(const std::string& path, const std::string& message) {
    const std::string lead = path + " was skipped. ";
    if (message.compare(0, lead.size(), lead) == 0) return message.substr(lead.size());
    return message;
}

EncodingFormat FormatForEngine(std::uint8_t engine) {
    return engine == kEngineText || engine == kEngineVavezodav ? EncodingFormat::Ascii
                                                               : EncodingFormat::Binary;
}

}  // namespace

int ProcessFiles(Session& session, const std::vector<std::string>& files, std::string_view command,
                 Io& io) {
    ProcessingContext& context = session.context;
    const bool encrypting = context.IsEncrypt();
    const char* done = encrypting ? "encrypted" : "decrypted";
    StreamMessageBoxes boxes(io.err);
    int result = kExitOk;

    for (const std::string& path : files) {
        auto passOver = [&](const std::string& why) {
            io.out << path << ": " << why << "\n";
            result = kExitSkipped;
        };

        if (const std::string why = NotAFileReason(path); !why.empty()) {
            passOver("skipped, " + why);
            continue;
        }
        try {
            context.currentFile = path;
            DetectEncodingFormat(context, path);
            if (encrypting) {
                if (context.encodingFormat != EncodingFormat::Nonencoded) {
                    passOver("skipped, already encrypted (" + FormatDisplay(context) + ")");
                    continue;
                }
                context.encodingFormat = FormatForEngine(session.settings.engine);
                // Detecting an encrypted file earlier in the batch rewrote the
                // flag; every file named here is encrypted as the options say.
                context.chained = IsOn(session.settings.chaining);
            } else if (context.encodingFormat == EncodingFormat::Nonencoded) {
                passOver("skipped, not encrypted");
                continue;
            }

            boxes.Forget();
            ProcessFile(session, boxes);
        } catch (const FileError& error) {
            io.out.flush();
            return ReportIoError(io, command, error.what());
        }
        if (context.skip) {
            passOver(boxes.lastText().empty()
                         ? std::string("refused")
                         : "refused: " + RefusalReason(path, boxes.lastText()));
            continue;
        }

        context.currentFile = path;
        const RenameResult renamed = RenameProcessedFile(session);
        const int renameErrno = errno;
        if (renamed.succeeded) {
            io.out << path << ": " << done << " as " << renamed.newFullName << "\n";
        } else {
            passOver(std::string(done) + ", but not renamed to " + renamed.newFullName + ": " +
                     std::strerror(renameErrno));
        }
    }
    io.out.flush();
    return result;
}

}  // namespace tw::cli
