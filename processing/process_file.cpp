#include "processing/process_file.h"

#include <sys/stat.h>

#include "cipher/file_engine.h"
#include "cipher/key_import.h"
#include "cipher/key_schedule.h"

namespace tw {

namespace {

using desktop::MessageButtons;
using desktop::MessageKind;

// The key file must never be enciphered under its own key: its bytes would
// change and the key could not be rebuilt. Paths can differ (links, ".."), so
// the file's identity decides.
bool IsTheKeyFile(const ProcessingContext& context) {
    struct stat file {
    }, key{};
    if (stat(context.currentFile.c_str(), &file) != 0) return false;
    if (stat(context.keyFilePath.c_str(), &key) != 0) return false;
    return file.st_dev == key.st_dev && file.st_ino == key.st_ino;
}

bool NeedsKeyFile(EncodingFormat format) {
    // A "mail import" file decoded under a password would lose its index
    // sequence with the trailer, so it is refused like the other two.
    return IsImportFormat(format);
}

bool UsesTextEngine(EncodingFormat format) {
    return format == EncodingFormat::Ascii || format == EncodingFormat::AsciiImport;
}

}  // namespace

void ProcessFile(Session& session, desktop::MessageBoxes& boxes) {
    ProcessingContext& context = session.context;
    context.skip = false;

    if (context.useKeyFile) {
        if (IsTheKeyFile(context)) {
            boxes.ShowMessage(
                MessageKind::Error,
                context.currentFile + " was skipped. It is the key file chosen for this operation.",
                MessageButtons::Ok);
            context.skip = true;
            return;
        }
        if (const auto refusal = ImportKeyForFile(session)) {
            boxes.ShowMessage(MessageKind::Error, refusal->message, MessageButtons::Ok);
            return;
        }
        context.password += context.keyMask;
    }

    if (context.password.empty()) return;

    if (NeedsKeyFile(context.encodingFormat) && !context.useKeyFile) {
        boxes.ShowMessage(
            MessageKind::Error,
            context.currentFile + " was skipped. File was encrypted with Imported Key.",
            MessageButtons::Ok);
        context.skip = true;
        return;
    }

    const bool text = UsesTextEngine(context.encodingFormat);
    session.schedule.params = text ? TextParams : BinaryParams;
    BuildKeySchedule(session.schedule, session.generator, context.password);

    if (context.IsEncrypt()) {
        if (text) {
            EncodeTextFile(session, context.currentFile);
        } else {
            EncodeBinaryFile(session, context.currentFile);
        }
        return;
    }

    if (!context.storedCheck.empty() && context.storedCheck != session.schedule.checkString) {
        boxes.ShowMessage(
            MessageKind::Warning,
            context.currentFile +
                " was skipped. You have provided an incorrect password for this file.",
            MessageButtons::Ok);
        context.skip = true;
        return;
    }
    if (text) {
        DecodeTextFile(session, context.currentFile, context.trailerLength);
    } else {
        DecodeBinaryFile(session, context.currentFile, context.trailerLength);
    }
}

}  // namespace tw
