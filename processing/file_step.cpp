/*
 * Encrypts or decrypts one file of the list and reports the result as a FileOutcome.
 * ProcessListedFile opens the file, stops if the journal shows unfinished work on it, detects its
 * format, hands it to ProcessFile, renames it, and only then settles the journal entry. The
 * session's context carries the path, operation and format between these steps, so their order
 * matters.
 */
#include "processing/file_step.h"

#include <sys/stat.h>

#include "cipher/format_detection.h"
#include "cipher/format_display.h"
#include "files/file_error.h"
#include "files/file_status.h"

namespace tw {

EncodingFormat FormatForEngine(std::uint8_t engine) {
    return engine == kEngineText || engine == kEngineVavezodav ? EncodingFormat::Ascii
                                                               : EncodingFormat::Binary;
}

FileOutcome ProcessListedFile(Session& session, const std::string& path,
                              const std::function<void()>& shown, bool readBackFormat) {
    using Kind = FileOutcome::Kind;
    ProcessingContext& context = session.context;
    FileOutcome outcome;
    struct stat lookedAt {};
    // A missing path, or one that is not a file, leaves before the context is touched.
    if (::stat(path.c_str(), &lookedAt) != 0 || !StatusFromStat(lookedAt).IsFile()) return outcome;

    context.currentFile = path;
    PosixFile file =
        PosixFile::Open(path, FileAccess::ReadWrite, HeldFileLetGo(session), &lookedAt);
    if (session.journal) {
        bool damaged = false;
        auto entry = JournalEntryFor(*session.journal, file, &damaged);
        // Named twice in one batch: the first time's entry waits for the
        // batch's flush, which settles it.
        if (entry && session.lastingBatch &&
            session.lastingBatch->Holds(session.journal->EntryPath(entry->identity))) {
            session.lastingBatch->MakeLasting();
            entry = JournalEntryFor(*session.journal, file, &damaged);
        }
        if (entry || damaged) {
            // Detection still runs so that the context holds this file's format when shown is
            // called.
            DetectEncodingFormat(context, file);
            if (shown) shown();
            outcome.kind = Kind::Interrupted;
            std::string reason;
            if (entry) {
                outcome.interrupted = InterruptedFile{*entry, path};
                reason = DescribeInterruption(*outcome.interrupted);
                // Relies on the description starting with the path, which is cut off: "/a/b was
                // cut" would become "It was cut".
                reason = "It" + reason.substr(path.size());
            } else {
                reason =
                    "Its journal entry is damaged, so which of its bytes are done cannot be "
                    "told.";
            }
            reason += " It is not processed again until it is recovered.";
            outcome.refusal = {desktop::MessageKind::Warning, path + " was skipped. " + reason,
                               reason};
            return outcome;
        }
    }
    DetectEncodingFormat(context, file);
    if (shown) shown();
    const bool encrypted = context.encodingFormat != EncodingFormat::Nonencoded;
    // Encrypting an encoded file or decrypting a plain one ends here, before ProcessFile.
    if (encrypted == context.IsEncrypt()) {
        outcome.kind = Kind::InWantedState;
        return outcome;
    }
    // Detection found Nonencoded here, so the target format comes from the engine; decryption
    // keeps the detected one.
    if (context.IsEncrypt()) context.encodingFormat = FormatForEngine(session.settings.engine);

    std::optional<JournalRecord> journalEntry;
    if (auto refusal = ProcessFile(session, file, journalEntry,
                                   /*journalChecked=*/session.journal.has_value())) {
        outcome.kind = Kind::Refused;
        outcome.refusal = std::move(*refusal);
        return outcome;
    }

    // The rename is part of the work the journal keeps: until the entry is
    // dropped, recovery would finish it.
    context.currentFile = path;
    outcome.renamed = RenameProcessedFile(session);
    // A failed rename does not undo the processing: KeptName means processed content under the old
    // name.
    outcome.kind = outcome.renamed.succeeded ? Kind::Done : Kind::KeptName;
    if (context.IsEncrypt() && readBackFormat) {
        // A separate probe keeps this second detection from overwriting the session's context.
        ProcessingContext probe;
        try {
            DetectEncodingFormat(probe, file);
            outcome.formatWritten = FormatDisplay(probe);
        } catch (const FileError&) {
            outcome.formatWritten = "format unknown";
        }
    }
    // In a batch the entry is handed over to wait for the flush; otherwise it is removed at once,
    // now that the rename has been tried.
    if (session.lastingBatch) {
        session.lastingBatch->Add(file, std::move(journalEntry));
    } else if (journalEntry) {
        journalEntry->Remove();
    }
    file.Close();
    return outcome;
}

}  // namespace tw
