#include "cipher/file_engine.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "cipher/in_place_run.h"
#include "cipher/progress_report.h"
#include "cipher/trailer.h"
#include "files/file_error.h"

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
    EngineWork(CipherState& state, PosixFile& file, JournalEntry entry,
               const FileEngineOptions& options)
        : state_(state),
          options_(options),
          file_(file),
          initial_(SecretKeyTable(state.schedule.table)),
          entry_(std::move(entry)) {
        entry_.keyCheck = options.lastingLater ? state.scheduleMemo.KeyCheck(initial_.data())
                                               : KeyCheckOf(initial_.data());
        if (options.journal) {
            bool damaged = false;
            if (!options.journalChecked &&
                (options.journal->Find(entry_.identity, &damaged) || damaged)) {
                throw FileError(file.path(), "Cannot process \"" + file.path() + "\". It is half " +
                                                 Doing(entry_.encrypt) + " from an earlier run. " +
                                                 kRecoverAdvice);
            }
            try {
                // A file of a batch that is flushed at its end, done in one
                // window, needs its entry only until then: it goes to the
                // shared log, whose flushes serve many files at once.
                const bool shared =
                    options.lastingLater &&
                    entry_.runEnd <=
                        static_cast<std::int64_t>(options.pacing.pagesPerWindow * kJournalPageSize);
                record_.emplace(JournalRecord::Create(*options.journal, entry_, shared,
                                                      options.journalChecked));
            } catch (const FileError& e) {
                throw FileError(file.path(),
                                std::string(e.what()) + ". \"" + file.path() + "\" is unchanged.");
            }
        }
    }

    JournalRecord* record() { return record_ ? &*record_ : nullptr; }
    void BeforeFirstChange(std::function<void()> work) { beforeFirstChange_ = std::move(work); }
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

    // Runs the data from the start, then the end of the run. Returns the
    // journal entry, at its Done phase.
    std::optional<JournalRecord> Run(ProgressReport& report) {
        // The entry was made from the open file just now.
        run_.emplace(file_, entry_, initial_, record(), &report, options_.pacing,
                     InPlaceRun::Expect::AsIdentified);
        run_->SetBeforeFirstChange(std::move(beforeFirstChange_));
        try {
            run_->RunToEnd();
            CompleteRun(*run_, file_, record(), options_.lastingLater);
            // The schedule is used up by the file, as it always was.
            std::copy(run_->table().begin(), run_->table().end(), state_.schedule.table.begin());
        } catch (const NothingChangedError& e) {
            if (e.abandon()) Abandon(e.what());
            throw FileError(file_.path(), e.what());
        } catch (const FileChangedError& e) {
            throw Changed(e.what());
        } catch (const FileError& e) {
            RollBack(e);
        }
        std::optional<JournalRecord> done = std::move(record_);
        record_.reset();
        return done;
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

    // Another program changed the file under the run. Undoing now could
    // only make things worse (the bytes it wrote would be run backwards too),
    // so the file stays as it is and the journal keeps what was done.
    FileError Changed(const std::string& what) const {
        std::string text = "Cannot finish processing " + Path() + ": " + what +
                           ". It is left half " + Doing(entry_.encrypt) + ". " +
                           State(run_->doneEnd()) + " ";
        if (!record_) return FileError(file_.path(), text + "It was not restored.");
        const std::int64_t expected = run_->expectedSize();
        std::int64_t now = expected;
        try {
            now = file_.Size();
        } catch (const FileError&) {
        }
        text += kRecoverAdvice;
        if (now != expected) {
            text += " Recover can act on it once it is " + std::to_string(expected) +
                    " bytes long again.";
        }
        return FileError(file_.path(), text);
    }

    [[noreturn]] void RollBack(const FileError& cause) {
        const std::int64_t doneEnd = run_->doneEnd();
        try {
            RollBackRun(*run_, file_, initial_, record(), nullptr, options_.pacing);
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

    CipherState& state_;
    const FileEngineOptions& options_;
    PosixFile& file_;
    SecretKeyTable initial_;
    JournalEntry entry_;
    std::optional<JournalRecord> record_;
    std::optional<InPlaceRun> run_;
    std::function<void()> beforeFirstChange_;
};

// Recovery may run from another folder (the desktop program at start-up), so
// the entry names the file from the root.
std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr) return path;
    return std::string(here) + "/" + path;
}

JournalEntry EntryFor(const CipherState& state, const PosixFile& file, bool encrypt,
                      bool textMember, const FileEngineOptions& options) {
    const ProcessingContext& context = state.context;
    JournalEntry entry;
    entry.identity = IdentityOf(file);
    entry.path = AbsolutePath(file.path());
    entry.encrypt = encrypt;
    entry.textMember = textMember;
    entry.chained = context.chained;
    entry.keyFile = context.useKeyFile;
    if (entry.keyFile) entry.indexSequence = context.indexSequence.substr(0, kIndexSequenceLength);
    entry.scrambleNames = options.scrambleNames;
    return entry;
}

}  // namespace

std::optional<JournalRecord> EncodeFile(CipherState& state, PosixFile& file, bool textMember,
                                        const FileEngineOptions& options) {
    const ProcessingContext& context = state.context;
    const EncodingFormat importFormat =
        textMember ? EncodingFormat::AsciiImport : EncodingFormat::BinaryImport;
    const bool importedKey = context.encodingFormat == importFormat;
    const bool appendCheck = options.appendChecksum;

    JournalEntry entry = EntryFor(state, file, true, textMember, options);
    entry.keyFile = importedKey;
    entry.indexSequence = importedKey ? context.indexSequence.substr(0, kIndexSequenceLength) : "";
    entry.trailer = BuildTrailer(textMember, importedKey, context.chained, context.indexSequence,
                                 appendCheck, state.schedule.checkString);
    entry.checkString = appendCheck ? state.schedule.checkString : std::string();
    entry.dataLength = entry.identity.size;
    entry.runEnd = entry.dataLength;

    EngineWork work(state, file, entry, options);
    ProgressReport report(options.progress, file.path(), entry.dataLength);

    // Claim the trailer's room before any byte changes, so that a full disk
    // refuses the file while it is still untouched. It comes once the journal
    // names the run (its first window's flush), so that a crash never leaves
    // the zeros where no entry accounts for them.
    const std::int64_t dataLength = entry.dataLength;
    const std::string room(entry.trailer.size(), '\0');
    work.BeforeFirstChange([&file, &room, dataLength] {
        try {
            file.WriteAt(dataLength, room.data(), room.size());
        } catch (const FileError& e) {
            try {
                file.Truncate(dataLength);
            } catch (const FileError& cut) {
                throw NothingChangedError(
                    std::string(e.what()) + ". The file's data is unchanged, " +
                        "but zero bytes appended after it could not be cut off (" + cut.what() +
                        ").",
                    false);
            }
            throw NothingChangedError(e.what(), true);
        }
    });
    return work.Run(report);
}

std::optional<JournalRecord> DecodeFile(CipherState& state, PosixFile& file,
                                        std::int64_t trailerLength, bool textMember,
                                        const FileEngineOptions& options) {
    // One look at the file gives both its size and the entry's identity.
    JournalEntry entry = EntryFor(state, file, false, textMember, options);
    const std::int64_t size = entry.identity.size;
    if (trailerLength < 0 || trailerLength > size) {
        throw FileError(file.path(), "Cannot decrypt \"" + file.path() + "\". Its trailer of " +
                                         std::to_string(trailerLength) +
                                         " bytes does not fit in its " + std::to_string(size) +
                                         " bytes. The file is unchanged.");
    }
    entry.dataLength = size - trailerLength;
    entry.runEnd = entry.dataLength;
    entry.trailer.resize(static_cast<std::size_t>(trailerLength));
    if (file.ReadAt(entry.dataLength, entry.trailer.data(), entry.trailer.size()) !=
        entry.trailer.size()) {
        throw FileError(file.path(), "Cannot read the trailer of \"" + file.path() +
                                         "\": the file became shorter. The file is unchanged.");
    }
    entry.checkString = state.context.storedCheck;

    // The data first, the trailer last: until the cut the file still says it
    // is encrypted.
    EngineWork work(state, file, entry, options);
    ProgressReport report(options.progress, file.path(), entry.dataLength);
    return work.Run(report);
}

namespace {

void OnPath(CipherState& state, const std::string& path, bool encode, bool textMember,
            std::int64_t trailerLength, const FileEngineOptions& options) {
    PosixFile file = PosixFile::Open(path, FileAccess::ReadWrite);
    std::optional<JournalRecord> record =
        encode ? EncodeFile(state, file, textMember, options)
               : DecodeFile(state, file, trailerLength, textMember, options);
    if (record) record->Remove();
    file.Close();
}

}  // namespace

void EncodeBinaryFile(CipherState& state, const std::string& path,
                      const FileEngineOptions& options) {
    OnPath(state, path, true, false, 0, options);
}

void EncodeTextFile(CipherState& state, const std::string& path, const FileEngineOptions& options) {
    OnPath(state, path, true, true, 0, options);
}

void DecodeBinaryFile(CipherState& state, const std::string& path, std::int64_t trailerLength,
                      const FileEngineOptions& options) {
    OnPath(state, path, false, false, trailerLength, options);
}

void DecodeTextFile(CipherState& state, const std::string& path, std::int64_t trailerLength,
                    const FileEngineOptions& options) {
    OnPath(state, path, false, true, trailerLength, options);
}

}  // namespace tw
