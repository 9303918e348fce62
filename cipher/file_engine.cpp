#include "cipher/file_engine.h"

#include <algorithm>
#include <optional>

#include "cipher/file_error.h"
#include "cipher/in_place_run.h"
#include "cipher/progress_report.h"
#include "cipher/trailer.h"

namespace tw {

const char* const kRecoverAdvice =
    "Its journal entry keeps track of which bytes are done: Recover (offered when Tarnwheel "
    "starts, or \"tarnwheel-cli recover\") can finish the work or roll it back.";

namespace {

const char* Doing(bool encrypt) {
    return encrypt ? "encrypted" : "decrypted";
}

// One file's work from the first change to the last: the journal entry (when
// there is a journal), the run, and what to say when it fails.
class EngineWork {
  public:
    EngineWork(Session& session, PosixFile& file, JournalEntry entry)
        : session_(session),
          file_(file),
          initial_(SecretKeyTable(session.schedule.table)),
          entry_(std::move(entry)) {
        entry_.keyCheck = KeyCheckOf(initial_.data());
        if (session.journal) {
            if (session.journal->Find(entry_.identity.device, entry_.identity.inode)) {
                throw FileError(file.path(), "Cannot process \"" + file.path() + "\". It is half " +
                                                 Doing(entry_.encrypt) + " from an earlier run. " +
                                                 kRecoverAdvice);
            }
            try {
                record_.emplace(JournalRecord::Create(*session.journal, entry_));
            } catch (const FileError& e) {
                throw FileError(file.path(),
                                std::string(e.what()) + ". \"" + file.path() + "\" is unchanged.");
            }
        }
    }

    JournalRecord* record() { return record_ ? &*record_ : nullptr; }
    const JournalEntry& entry() const { return entry_; }

    // Gives up before any byte changed.
    [[noreturn]] void Abandon(const std::string& why) {
        std::string text = why;
        try {
            if (record_) record_->Remove();
        } catch (const FileError& e) {
            text += ". Its journal entry could not be removed (" + std::string(e.what()) + ")";
        }
        throw FileError(file_.path(), text + ". The file is unchanged.");
    }

    // Runs the data from the start, then the end of the run.
    void Run(ProgressReport& report) {
        run_.emplace(file_, entry_, initial_, record(), &report, session_.pacing);
        try {
            run_->RunToEnd();
            CompleteRun(*run_, file_, record());
            // The schedule is used up by the file, as it always was.
            std::copy(run_->table().begin(), run_->table().end(), session_.schedule.table.begin());
        } catch (const FileChangedError& e) {
            throw Changed(e.what());
        } catch (const FileError& e) {
            RollBack(e);
        }
        if (record_) {
            session_.journalInProgress.emplace(std::move(*record_));
            record_.reset();
        }
    }

  private:
    std::string Path() const { return "\"" + file_.path() + "\""; }

    std::string State(std::int64_t doneEnd) const {
        const std::string what = entry_.encrypt ? "enciphered" : "deciphered";
        std::string state = doneEnd <= 0 ? "None of its data is " + what + " yet"
                                         : "Its bytes 0 to " + std::to_string(doneEnd - 1) +
                                               " are " + what + ", the rest is as it was";
        state += entry_.encrypt ? "; it has no trailer yet." : "; its trailer is still in place.";
        return state;
    }

    FileError Changed(const std::string& what) const {
        std::string text = "Cannot finish processing " + Path() + ": " + what +
                           ". It is left half " + Doing(entry_.encrypt) + ". " +
                           State(run_->doneEnd()) + " ";
        text += record_ ? kRecoverAdvice : "It was not restored.";
        return FileError(file_.path(), text);
    }

    [[noreturn]] void RollBack(const FileError& cause) {
        const std::int64_t doneEnd = run_->doneEnd();
        try {
            RollBackRun(*run_, file_, initial_, record(), nullptr, session_.pacing);
        } catch (const FileChangedError& e) {
            throw FileError(file_.path(), std::string(cause.what()) +
                                              ". While the file was being restored " + e.what() +
                                              ". " + State(doneEnd) + " " + Advice());
        } catch (const std::exception& e) {
            throw FileError(file_.path(), std::string(cause.what()) +
                                              ". Restoring the file failed as well (" + e.what() +
                                              "). " + State(doneEnd) + " " + Advice());
        }
        record_.reset();
        throw FileError(file_.path(), std::string(cause.what()) +
                                          ". The file has been restored and is unchanged.");
    }

    std::string Advice() const { return record_ ? kRecoverAdvice : "It was not restored."; }

    Session& session_;
    PosixFile& file_;
    SecretKeyTable initial_;
    JournalEntry entry_;
    std::optional<JournalRecord> record_;
    std::optional<InPlaceRun> run_;
};

JournalEntry EntryFor(const Session& session, const PosixFile& file, bool encrypt,
                      bool textMember) {
    const ProcessingContext& context = session.context;
    JournalEntry entry;
    entry.identity = IdentityOf(file);
    entry.path = file.path();
    entry.encrypt = encrypt;
    entry.textMember = textMember;
    entry.chained = context.chained;
    entry.keyFile = context.useKeyFile;
    if (entry.keyFile) entry.indexSequence = context.indexSequence.substr(0, kIndexSequenceLength);
    entry.scrambleNames = IsOn(session.settings.scrambleNames);
    return entry;
}

}  // namespace

void EncodeFile(Session& session, PosixFile& file, bool textMember) {
    const ProcessingContext& context = session.context;
    const EncodingFormat importFormat =
        textMember ? EncodingFormat::AsciiImport : EncodingFormat::BinaryImport;
    const bool importedKey = context.encodingFormat == importFormat;
    const bool appendCheck = IsOn(session.settings.appendChecksum);

    JournalEntry entry = EntryFor(session, file, true, textMember);
    entry.keyFile = importedKey;
    entry.indexSequence = importedKey ? context.indexSequence.substr(0, kIndexSequenceLength) : "";
    entry.trailer = BuildTrailer(textMember, importedKey, context.chained, context.indexSequence,
                                 appendCheck, session.schedule.checkString);
    entry.checkString = appendCheck ? session.schedule.checkString : std::string();
    entry.dataLength = entry.identity.size;
    entry.runEnd = entry.dataLength;

    EngineWork work(session, file, entry);
    ProgressReport report(session.progress, file.path(), entry.dataLength);

    // Claim the trailer's room before any byte changes, so that a full disk
    // refuses the file while it is still untouched.
    const std::string room(entry.trailer.size(), '\0');
    try {
        file.WriteAt(entry.dataLength, room.data(), room.size());
    } catch (const FileError& e) {
        try {
            file.Truncate(entry.dataLength);
        } catch (const FileError& cut) {
            throw FileError(file.path(), std::string(e.what()) +
                                             ". The file's data is unchanged, " +
                                             "but zero bytes appended after it could not be cut " +
                                             "off (" + cut.what() + ").");
        }
        work.Abandon(e.what());
    }
    work.Run(report);
}

void DecodeFile(Session& session, PosixFile& file, std::int64_t trailerLength, bool textMember) {
    const std::int64_t size = file.Size();
    if (trailerLength < 0 || trailerLength > size) {
        throw FileError(file.path(), "Cannot decrypt \"" + file.path() + "\". Its trailer of " +
                                         std::to_string(trailerLength) +
                                         " bytes does not fit in its " + std::to_string(size) +
                                         " bytes. The file is unchanged.");
    }
    JournalEntry entry = EntryFor(session, file, false, textMember);
    entry.dataLength = size - trailerLength;
    entry.runEnd = entry.dataLength;
    entry.trailer.resize(static_cast<std::size_t>(trailerLength));
    if (file.ReadAt(entry.dataLength, entry.trailer.data(), entry.trailer.size()) !=
        entry.trailer.size()) {
        throw FileError(file.path(), "Cannot read the trailer of \"" + file.path() +
                                         "\": the file became shorter. The file is unchanged.");
    }
    entry.checkString = session.context.storedCheck;

    // The data first, the trailer last: until the cut the file still says it
    // is encrypted.
    EngineWork work(session, file, entry);
    ProgressReport report(session.progress, file.path(), entry.dataLength);
    work.Run(report);
}

void FinishJournalEntry(Session& session) {
    if (!session.journalInProgress) return;
    JournalRecord record = std::move(*session.journalInProgress);
    session.journalInProgress.reset();
    record.Remove();
}

namespace {

void OnPath(Session& session, const std::string& path, bool encode, bool textMember,
            std::int64_t trailerLength) {
    PosixFile file = PosixFile::Open(path, FileAccess::ReadWrite);
    if (encode) {
        EncodeFile(session, file, textMember);
    } else {
        DecodeFile(session, file, trailerLength, textMember);
    }
    FinishJournalEntry(session);
    file.Close();
}

}  // namespace

void EncodeBinaryFile(Session& session, const std::string& path) {
    OnPath(session, path, true, false, 0);
}

void EncodeTextFile(Session& session, const std::string& path) {
    OnPath(session, path, true, true, 0);
}

void DecodeBinaryFile(Session& session, const std::string& path, std::int64_t trailerLength) {
    OnPath(session, path, false, false, trailerLength);
}

void DecodeTextFile(Session& session, const std::string& path, std::int64_t trailerLength) {
    OnPath(session, path, false, true, trailerLength);
}

}  // namespace tw
