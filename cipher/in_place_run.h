#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cipher/aligned_bytes.h"
#include "cipher/byte_transform.h"
#include "cipher/journal.h"
#include "cipher/journal_entry.h"
#include "cipher/key_schedule.h"
#include "cipher/progress_report.h"
#include "cipher/secret_memory.h"
#include "files/posix_file.h"

namespace tw {

using SecretKeyTable = SecretArray<std::int32_t, kKeyTableSize>;

class FollowingTransform;
class PartWorker;
class WritebackStarter;

// How much is written between two journal records and two checkpoints. A
// window's record is flushed before the window is written; every few windows
// the checkpoint moves up behind the most recent ones, once their pages have
// reached the disk. So a run flushes the journal once per window and never
// waits for the window it has just written, which keeps the cost to a few
// per cent.
struct RunPacing {
    std::size_t pagesPerWindow = 4096;  // 16 MiB
    // How much of a window is read, transformed and written at once: what
    // the run holds in memory. A window larger than this is hashed ahead in
    // a pass of its own, so its record can be flushed before it is written.
    std::size_t pagesPerChunk = 192;       // 768 KiB
    std::size_t windowsPerCheckpoint = 2;  // and as many kept open behind the checkpoint
    std::size_t blockSize = 30000;         // what one read and one size check cover, in whole pages
    // A large run has each part of a stretch written by the thread that
    // read it, while the others read on. Off, it writes each stretch before
    // it reads on, so that what happens between two stretches (a progress
    // report, anything done in one) comes when no write of the run is under
    // way.
    bool writeBehind = true;
};

// A value that tells, without storing the key, whether a password given later
// builds the same key table: a keyed digest of the table.
std::string KeyCheckOf(const std::int32_t* table);

// The file as fstat sees it now.
FileIdentity IdentityOf(const PosixFile& file);

// Thrown when the file's size or modification time moved under a run: some
// other program wrote to it or cut it. The journal is kept.
class FileChangedError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Thrown by the work that runs before a file's first change when it failed
// and left the file as it was: the command gives the file up. abandon false:
// the file is not quite as it was, and the journal entry stays.
class NothingChangedError : public std::runtime_error {
  public:
    NothingChangedError(const std::string& what, bool abandon)
        : std::runtime_error(what), abandon_(abandon) {}
    bool abandon() const { return abandon_; }

  private:
    bool abandon_;
};

// Thrown when a page in an open window is neither as it was nor as the run
// makes it, so the journal cannot tell its state.
class PageInDoubtError : public std::runtime_error {
  public:
    PageInDoubtError(std::int64_t from, std::int64_t to, const std::string& what)
        : std::runtime_error(what), from_(from), to_(to) {}
    std::int64_t from() const { return from_; }
    std::int64_t to() const { return to_; }

  private:
    std::int64_t from_;
    std::int64_t to_;
};

// One run of an engine over [0, entry.runEnd) of an open file, in the
// direction the entry names, journaled when a record is given. The run can
// start fresh or resume an entry found in the journal: the engine's state at
// the checkpoint is rebuilt from the bytes below it, and the pages of the open
// windows are settled by their hashes before the run goes on.
class InPlaceRun {
  public:
    // What the checks compare with at first: the file as it is now, or as
    // the entry's identity says it was when it was looked at (a fresh run,
    // whose entry was made from the open file just before).
    enum class Expect { FileAsNow, AsIdentified };

    InPlaceRun(PosixFile& file, JournalEntry entry, const SecretKeyTable& initialTable,
               JournalRecord* record, ProgressReport* report, const RunPacing& pacing,
               Expect expect = Expect::FileAsNow);

    const JournalEntry& entry() const { return entry_; }
    Direction direction() const { return direction_; }

    // The size and time the file should keep while the run works; the checks
    // before every block compare with them.
    void ExpectFileAsNow();

    // Rebuilds the engine's state at the checkpoint (from the bytes below it
    // when the run did not itself pass it), then brings every page of the open
    // windows into one form: done (towardsDone) or as before the run. Throws
    // PageInDoubtError for a page that is neither.
    void ResumeAtWindows(bool towardsDone);

    // Transforms from where the run stands to runEnd, window by window.
    void RunToEnd();

    // Whether the last stretch of an encrypting run went out with the
    // entry's trailer after it, in one write (RunToEnd does so when the
    // stretch was in memory whole).
    bool trailerWritten() const { return trailerWritten_; }

    // Where everything below is transformed (written, though perhaps not yet
    // flushed). Valid after RunToEnd and after a failure inside it.
    std::int64_t doneEnd() const { return doneEnd_; }

    // Flushes the file and records in the journal that the run's data is
    // done: the entry's Done phase.
    void MarkDone();

    // Checks that nothing changed the file since the run's last write.
    void CheckUnchanged(const char* when) const;
    // Notes the file's size and time after one of the run's own changes.
    void NoteOwnWrite();
    // The run's own changes: checked before, noted after (also when they fail
    // part-way, since what reached the file is still the run's).
    void WriteOwn(std::int64_t offset, const void* data, std::size_t count, const char* when);
    void TruncateOwn(std::int64_t length, const char* when);

    // Work that must come once the journal names the run and before the
    // first byte of the file changes (the encoder claims its trailer's room):
    // it runs then, once.
    void SetBeforeFirstChange(std::function<void()> work) { beforeFirstChange_ = std::move(work); }
    void BeforeFirstChange();

    // The size the run expects the file to keep.
    std::int64_t expectedSize() const { return expectedSize_.load(std::memory_order_relaxed); }

    // The engine's table as the run has left it.
    const SecretKeyTable& table() const { return table_; }

  private:
    // The engine's state: the cursor's table and counters.
    struct Snapshot {
        SecretKeyTable table;
        std::uint32_t index = 0;
        std::uint32_t running = 0;
        explicit Snapshot(const EngineCursor& c);
        void RestoreInto(EngineCursor& c) const;
    };

    void TransformStretch(std::int64_t at, std::size_t length, std::size_t pieceBytes,
                          JournalWindow& window, const Snapshot& before);
    void ReadStretchAgain(std::int64_t at, std::size_t length, unsigned char* data,
                          std::size_t pieceBytes, const JournalWindow& window,
                          const Snapshot& before, FollowingTransform& first,
                          FollowingTransform* second, std::size_t split);
    void WriteStretch(std::int64_t at, std::size_t length, bool withTrailer = false);
    // What WriteStretch does after the write: its writing back started, its
    // progress told.
    void StartWritingBack(std::int64_t at, std::size_t length, bool goesOn);
    void Written(std::int64_t at, std::size_t length);
    friend class PartWorker;
    bool FileAsExpected(std::int64_t size, std::int64_t mtime) const;
    // CheckUnchanged for a caller that holds ownWrite_.
    void CheckUnchangedHeld(const char* when) const;
    bool RunHashedAhead(std::size_t windowBytes, std::size_t chunkBytes, std::size_t pieceBytes);

    TransformFunction Forward() const;
    TransformFunction Backward() const;
    void Replay(std::int64_t from, std::int64_t to);
    void SettlePage(std::int64_t pageStart, std::size_t length, const PageHashes& hashes,
                    bool towardsDone);
    // Moves the checkpoint up behind the most recent windows: in memory
    // (FoldCheckpoint), then on the disk (LastCheckpoint, given where the
    // checkpoint was and the entry as folded), which a large run leaves to a
    // thread of its own.
    void Checkpoint();
    void FoldCheckpoint();
    void LastCheckpoint(std::int64_t from, const JournalEntry& folded);
    // Flushes the whole file and moves the checkpoint to doneEnd (with done,
    // into the Done phase).
    void FoldAll(bool done);

    PosixFile& file_;
    JournalEntry entry_;
    Direction direction_;
    JournalRecord* record_;
    ProgressReport* report_;
    RunPacing pacing_;
    SecretKeyTable table_;
    EngineCursor cursor_;
    std::int64_t doneEnd_ = 0;
    // What the file should look like, read by the checks while a large run's
    // writes (on a thread of their own) move it. The run's own changes hold
    // ownWrite_ from the check before them to the note after them;
    // ownWriteGoing_ is set meanwhile. A check that finds the file otherwise
    // while a write goes is as if made before it: the write's own check has
    // just found the file as expected, and its note takes in whatever the
    // file then looks like, as it always has.
    std::atomic<std::int64_t> expectedSize_{0};
    std::atomic<std::int64_t> expectedMtime_{0};  // nanoseconds since the epoch
    std::atomic<bool> ownWriteGoing_{false};
    mutable std::mutex ownWrite_;
    std::optional<Snapshot> checkpointState_;
    // The engine's state where each of the run's own open windows began.
    std::vector<Snapshot> windowStates_;
    std::function<void()> beforeFirstChange_;
    bool trailerWritten_ = false;
    AlignedBytes buffer_;
    AlignedBytes scratch_;  // one piece of a window, kept in the cache
    // While a large run goes: the thread that starts the writing back of
    // what the run has written.
    WritebackStarter* writeback_ = nullptr;
};

// The end of a run whose data is done. For the command's own work: the
// encoder's trailer written, or the decoder's cut, then the file flushed and
// the entry moved to its Done phase. For a rollback: the encoder's room cut,
// or the decoder's trailer put back, the modification time the file had, the
// file flushed and the entry dropped. Safe to repeat.
//
// lastingLater, for the command's own work in a batch that flushes all its
// files at the end: the trailer or the cut is written but not flushed, and
// the entry is left as it is, still naming the run's windows, until the
// batch has flushed the file (see LastingBatch). A rollback always flushes.
void CompleteRun(InPlaceRun& run, PosixFile& file, JournalRecord* record,
                 bool lastingLater = false);

// Undoes what a run (not itself a rollback) did: the pages of its open windows
// go back to their old form, then a run of its own, recorded as a rollback,
// takes back everything below the checkpoint, and CompleteRun ends it. The
// file is left as it was before the command: bytes, size and modification
// time.
void RollBackRun(InPlaceRun& run, PosixFile& file, const SecretKeyTable& initialTable,
                 JournalRecord* record, ProgressReport* report, const RunPacing& pacing);

}  // namespace tw
