#include "processing/recovery.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>

#include "cipher/file_engine.h"
#include "cipher/in_place_run.h"
#include "cipher/key_import.h"
#include "cipher/key_schedule.h"
#include "files/file_error.h"
#include "processing/file_rename.h"

namespace tw {

namespace {

const char* Work(const JournalEntry& e) {
    return e.encrypt ? "encryption" : "decryption";
}

std::string Percent(std::int64_t part, std::int64_t whole) {
    if (whole <= 0) return "0";
    return std::to_string(part * 100 / whole);
}

RecoveryOutcome Outcome(RecoveryResult result, std::string message) {
    RecoveryOutcome o;
    o.result = result;
    o.message = std::move(message);
    return o;
}

// The sizes the work can leave: the data alone, or the data and the trailer
// (or the room reserved for it, or part of the cut).
bool SizeFits(const JournalEntry& e, std::int64_t size) {
    return size == e.dataLength ||
           size == e.dataLength + static_cast<std::int64_t>(e.trailer.size());
}

std::string Refusal(const InterruptedFile& f, const std::string& why) {
    return f.path + " was skipped. " + why;
}

// Whether what stat found is the file the entry names (its device and inode:
// a rename keeps both).
bool IsEntrysFile(const struct stat& st, const JournalEntry& e) {
    return static_cast<std::uint64_t>(st.st_dev) == e.identity.device &&
           static_cast<std::uint64_t>(st.st_ino) == e.identity.inode;
}

// The file's new name comes from its work's own choice of scrambled names,
// not the session's, which is put back afterwards: a recovery leaves the
// user's options as they were.
class WorkNaming {
  public:
    WorkNaming(Session& session, const InterruptedFile& f)
        : session_(session), kept_(session.settings.scrambleNames) {
        session.settings.scrambleNames = f.entry.scrambleNames ? 1 : 0;
        session.context.operation = f.entry.encrypt ? kOperationEncrypt : kOperationDecrypt;
        session.context.currentFile = f.path;
    }
    WorkNaming(const WorkNaming&) = delete;
    WorkNaming& operator=(const WorkNaming&) = delete;
    ~WorkNaming() { session_.settings.scrambleNames = kept_; }

  private:
    Session& session_;
    std::uint8_t kept_;
};

}  // namespace

std::optional<JournalEntry> JournalEntryFor(const Journal& journal, const PosixFile& file,
                                            bool* damaged) {
    // An entry is found by what cannot change while the file is open: its
    // device, inode and birth time.
    FileIdentity identity;
    identity.device = file.device();
    identity.inode = file.inode();
    if (const auto birth = file.BirthTime()) {
        identity.birthSeconds = birth->first;
        identity.birthNanoseconds = birth->second;
    }
    return journal.Find(identity, damaged);
}

InterruptedLookup FindInterruptedFiles(const Journal& journal,
                                       const std::vector<std::string>& names) {
    InterruptedLookup found;
    const std::vector<Journal::Listed> listed = journal.List();
    if (names.empty()) {
        for (const Journal::Listed& item : listed) {
            if (item.entry) {
                found.files.push_back({*item.entry, item.entry->path});
            } else {
                found.damaged.push_back(item.entryPath);
            }
        }
        return found;
    }
    std::set<std::string> taken;
    for (const std::string& name : names) {
        struct stat st {};
        bool matched = false;
        for (const Journal::Listed& item : listed) {
            if (!item.entry || taken.count(item.entryPath)) continue;
            const JournalEntry& e = *item.entry;
            // The file itself when the name leads to one; its old name only
            // when nothing is there now (it cannot be told apart otherwise).
            const bool exists = stat(name.c_str(), &st) == 0;
            const bool same = exists ? IsEntrysFile(st, e) : name == e.path;
            if (same) {
                found.files.push_back({e, name});
                taken.insert(item.entryPath);
                matched = true;
                break;
            }
        }
        if (!matched) found.notInJournal.push_back(name);
    }
    return found;
}

std::string DescribeInterruption(const InterruptedFile& f) {
    const JournalEntry& e = f.entry;
    const std::string done = e.encrypt ? "enciphered" : "deciphered";
    const std::string before = e.encrypt ? "plain" : "enciphered";
    std::string text = f.path;
    if (e.rollingBack) {
        text += " was being restored to how it was before its " + std::string(Work(e)) +
                " when the program was stopped";
        if (e.phase == JournalPhase::Data) {
            text += ": about " + Percent(e.runEnd - e.WindowsEnd(), e.dataLength) + "% of its " +
                    std::to_string(e.dataLength) + " bytes are still " + done;
        }
        return text + ".";
    }
    if (e.phase == JournalPhase::Done) {
        return text + " was " + (e.encrypt ? "encrypted" : "decrypted") +
               " whole, but the program was stopped before it was " +
               (e.encrypt ? "given its new name" : "renamed") + ".";
    }
    return text + " was left half " + (e.encrypt ? "encrypted" : "decrypted") +
           " when the program was stopped: about " + Percent(e.WindowsEnd(), e.dataLength) +
           "% of its " + std::to_string(e.dataLength) + " bytes are " + done + ", the rest is " +
           before + (e.encrypt ? ", and it has no trailer yet." : ", and its trailer is in place.");
}

RecoveryOutcome RecoverFile(Session& session, const InterruptedFile& f, RecoveryChoice choice) {
    const JournalEntry& e = f.entry;
    ProcessingContext& context = session.context;

    // The key: the same password (or key file and mask) as the work used.
    // Made once, where it is first needed.
    bool keyMade = false;
    const auto makeKey = [&]() -> std::optional<RecoveryOutcome> {
        if (keyMade) return std::nullopt;
        context.currentFile = f.path;
        if (e.keyFile) {
            if (!context.useKeyFile) {
                return Outcome(RecoveryResult::Refused,
                               Refusal(f, "File was encrypted with Imported Key."));
            }
            context.skip = false;
            if (auto refusal = ImportKeyFromSequence(session, e.indexSequence)) {
                return Outcome(RecoveryResult::Refused, refusal->message);
            }
            context.password += context.keyMask;
        }
        if (context.password.empty()) {
            return Outcome(RecoveryResult::Refused, Refusal(f, "No password was given."));
        }
        session.schedule.params = e.textMember ? TextParams : BinaryParams;
        BuildKeySchedule(session.schedule, session.generator, context.password);
        if ((!e.checkString.empty() && e.checkString != session.schedule.checkString) ||
            KeyCheckOf(session.schedule.table.data()) != e.keyCheck) {
            return Outcome(RecoveryResult::Refused,
                           Refusal(f, "You have provided an incorrect password for this file."));
        }
        keyMade = true;
        return std::nullopt;
    };
    // The name the work gives the file once it is done.
    const auto processedName = [&] {
        const WorkNaming naming(session, f);
        return ProcessedNameOf(session);
    };

    // Is it still the file? Nothing is asked of it otherwise.
    std::string path = f.path;
    bool hasNewName = false;
    struct stat st {};
    if (stat(f.path.c_str(), &st) != 0) {
        const int missing = errno;
        const RecoveryOutcome notFound =
            Outcome(RecoveryResult::LeftAlone,
                    f.path + " was left alone: it cannot be found (" + std::strerror(missing) +
                        "). If it was moved, recover it under its new name.");
        // A batch renames each file as soon as it is written and makes them
        // all lasting at its end: stopped in between, a file has its new name
        // already. That name comes from the key when names are scrambled.
        if (missing != ENOENT || makeKey()) return notFound;
        const std::string renamed = processedName();
        if (renamed == f.path || stat(renamed.c_str(), &st) != 0 || !IsEntrysFile(st, e)) {
            return notFound;
        }
        path = renamed;
        hasNewName = true;
    }
    PosixFile file = PosixFile::Open(path, FileAccess::ReadWrite);
    const FileIdentity now = IdentityOf(file);
    if (!now.SameFileAs(e.identity)) {
        return Outcome(
            RecoveryResult::LeftAlone,
            path + " was left alone: it is not the file whose " + Work(e) +
                " was interrupted (that file was replaced or moved). Nothing was changed.");
    }
    if (!SizeFits(e, now.size)) {
        return Outcome(
            RecoveryResult::LeftAlone,
            path + " was left alone: it is " + std::to_string(now.size) +
                " bytes long, but its interrupted " + Work(e) + " can only have left " +
                std::to_string(e.dataLength) + " or " +
                std::to_string(e.dataLength + static_cast<std::int64_t>(e.trailer.size())) +
                " bytes; something else has changed it since. Nothing was changed.");
    }
    if (!session.journal)
        throw FileError(f.path, "Cannot recover " + f.path + " without its journal.");
    if (auto refusal = makeKey()) return *refusal;

    const SecretKeyTable initial(session.schedule.table);
    JournalRecord record = JournalRecord::Adopt(*session.journal, e);
    ProgressReport report(session.progress, path, e.dataLength);
    InPlaceRun run(file, e, initial, &record, &report, session.pacing);

    // Undoing an undo is not offered: a rollback once begun is finished.
    const bool rollBack = choice == RecoveryChoice::RollBack && !e.rollingBack;
    try {
        if (rollBack) {
            RollBackRun(run, file, initial, &record, &report, session.pacing);
        } else {
            if (e.phase == JournalPhase::Data) {
                run.ResumeAtWindows(true);
                run.RunToEnd();
            }
            CompleteRun(run, file, &record);
        }
    } catch (const PageInDoubtError& doubt) {
        throw FileError(f.path, "Cannot recover " + f.path + ": " + doubt.what() +
                                    ". Nothing else was changed; its journal entry is kept.");
    } catch (const FileChangedError& changed) {
        throw FileError(f.path, "Cannot recover " + f.path + ": " + changed.what() +
                                    ". Its journal entry is kept.");
    } catch (const FileError& failure) {
        throw FileError(f.path, std::string(failure.what()) + ". " + kRecoverAdvice);
    }
    if (rollBack || e.rollingBack) {
        file.Close();
        std::string message =
            f.path + ": the " + Work(e) + " was rolled back; the file is as it was";
        // As it was includes its name.
        if (hasNewName && !RenameNoReplace(path, f.path)) {
            message += ", but it kept the name " + path + ": it could not be renamed back (" +
                       std::strerror(errno) + ")";
        }
        return Outcome(RecoveryResult::RolledBack, message + ".");
    }

    // The rename is the last step of the command, unless it was made already.
    RenameResult renamed;
    if (hasNewName) {
        renamed.newFullName = path;
        renamed.succeeded = true;
    } else {
        const WorkNaming naming(session, f);
        renamed = RenameProcessedFile(session);
    }
    record.Remove();
    file.Close();

    RecoveryOutcome o;
    o.result = RecoveryResult::Finished;
    o.renamed = renamed.succeeded;
    o.newFullName = renamed.succeeded ? renamed.newFullName : f.path;
    o.message = f.path + ": the " + Work(e) + " was finished";
    if (renamed.succeeded) {
        o.message +=
            renamed.newFullName == f.path ? "." : "; it is now " + renamed.newFullName + ".";
    } else {
        o.message += ", but it kept its name: it could not be renamed to " + renamed.newFullName +
                     " (" + std::strerror(renamed.error) + ").";
    }
    return o;
}

void ForgetInterruptedFile(const Journal& journal, const InterruptedFile& file) {
    JournalRecord::Adopt(journal, file.entry).Remove();
}

}  // namespace tw
