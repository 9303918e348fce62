#include "cipher/in_place_run.h"

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "files/file_error.h"

namespace tw {

namespace {

constexpr std::string_view kKeyCheckContext = "tarnwheel journal key check";
constexpr std::size_t kKeyCheckBytes = 16;
constexpr std::int64_t kPage = static_cast<std::int64_t>(kJournalPageSize);

std::string Range(std::int64_t from, std::int64_t to) {
    return "bytes " + std::to_string(from) + " to " + std::to_string(to - 1);
}

}  // namespace

InPlaceRun::Snapshot InPlaceRun::Snapshot::Of(const EngineCursor& c) {
    Snapshot s;
    std::copy(c.table, c.table + kKeyTableSize, s.table.data());
    s.index = c.index;
    s.running = c.running;
    return s;
}

void InPlaceRun::Snapshot::RestoreInto(EngineCursor& c) const {
    std::copy(table.begin(), table.end(), c.table);
    c.index = index;
    c.running = running;
}

std::string KeyCheckOf(const std::int32_t* table) {
    unsigned char digest[kKeyCheckBytes];
    crypto_generichash_state state;
    crypto_generichash_init(&state, reinterpret_cast<const unsigned char*>(kKeyCheckContext.data()),
                            kKeyCheckContext.size(), sizeof digest);
    unsigned char bytes[4];
    for (int k = 0; k < kKeyTableSize; ++k) {
        const auto v = static_cast<std::uint32_t>(table[k]);
        for (int b = 0; b < 4; ++b) bytes[b] = static_cast<unsigned char>(v >> (8 * b));
        crypto_generichash_update(&state, bytes, sizeof bytes);
    }
    crypto_generichash_final(&state, digest, sizeof digest);
    sodium_memzero(&state, sizeof state);
    sodium_memzero(bytes, sizeof bytes);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

FileIdentity IdentityOf(const PosixFile& file) {
    const struct stat st = file.Stat();
    FileIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::int64_t>(st.st_size);
    id.mtimeSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    id.mtimeNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    if (const auto birth = file.BirthTime()) {
        id.birthSeconds = birth->first;
        id.birthNanoseconds = birth->second;
    }
    return id;
}

InPlaceRun::InPlaceRun(PosixFile& file, JournalEntry entry, const SecretKeyTable& initialTable,
                       JournalRecord* record, ProgressReport* report, const RunPacing& pacing)
    : file_(file),
      entry_(std::move(entry)),
      direction_(entry_.RunEnciphers() ? Direction::Encrypt : Direction::Decrypt),
      record_(record),
      report_(report),
      pacing_(pacing),
      table_(initialTable),
      cursor_(EngineCursor::Start(table_.data())),
      doneEnd_(entry_.checkpoint) {
    ExpectFileAsNow();
    // A run that starts at the beginning knows its state there; one that
    // resumes past a checkpoint rebuilds it from the file.
    if (entry_.checkpoint == 0) checkpointState_ = Snapshot::Of(cursor_);
}

TransformFunction InPlaceRun::Forward() const {
    return entry_.textMember ? SelectTransform<TextMember>(entry_.chained, direction_)
                             : SelectTransform<BinaryMember>(entry_.chained, direction_);
}

TransformFunction InPlaceRun::Backward() const {
    const Direction back = Opposite(direction_);
    return entry_.textMember ? SelectTransform<TextMember>(entry_.chained, back)
                             : SelectTransform<BinaryMember>(entry_.chained, back);
}

// The checks around every block need only the size and the time: one fstat,
// not the whole identity.
void InPlaceRun::ExpectFileAsNow() {
    const struct stat now = file_.Stat();
    expectedSize_ = static_cast<std::int64_t>(now.st_size);
    expectedMtimeSeconds_ = static_cast<std::int64_t>(now.st_mtim.tv_sec);
    expectedMtimeNanoseconds_ = static_cast<std::int64_t>(now.st_mtim.tv_nsec);
}

void InPlaceRun::NoteOwnWrite() {
    ExpectFileAsNow();
}

void InPlaceRun::WriteOwn(std::int64_t offset, const void* data, std::size_t count,
                          const char* when) {
    CheckUnchanged(when);
    try {
        file_.WriteAt(offset, data, count);
    } catch (...) {
        NoteOwnWrite();
        throw;
    }
    NoteOwnWrite();
}

void InPlaceRun::BeforeFirstChange() {
    if (!beforeFirstChange_) return;
    const std::function<void()> work = std::move(beforeFirstChange_);
    beforeFirstChange_ = nullptr;
    CheckUnchanged("before it was changed");
    work();
    NoteOwnWrite();
}

void InPlaceRun::TruncateOwn(std::int64_t length, const char* when) {
    CheckUnchanged(when);
    try {
        file_.Truncate(length);
    } catch (...) {
        NoteOwnWrite();
        throw;
    }
    NoteOwnWrite();
}

void InPlaceRun::CheckUnchanged(const char* when) const {
    const struct stat st = file_.Stat();
    const auto size = static_cast<std::int64_t>(st.st_size);
    std::string what;
    if (size != expectedSize_) {
        what = "its size went from " + std::to_string(expectedSize_) + " to " +
               std::to_string(size) + " bytes " + when;
    } else if (static_cast<std::int64_t>(st.st_mtim.tv_sec) != expectedMtimeSeconds_ ||
               static_cast<std::int64_t>(st.st_mtim.tv_nsec) != expectedMtimeNanoseconds_) {
        what =
            std::string("its modification time moved ") + when + ", so another program wrote to it";
    } else {
        return;
    }
    throw FileChangedError(what);
}

// The engine's state at a position rebuilds from the bytes before it: both
// directions move the cursor alike when each is given the bytes it would
// read, so the done bytes are run backwards through a scratch copy.
void InPlaceRun::Replay(std::int64_t from, std::int64_t to) {
    const TransformFunction back = Backward();
    const std::size_t chunk = pacing_.pagesPerWindow * kJournalPageSize;
    // No more than the stretch needs: a small file must not pay for zeroing
    // a whole window.
    buffer_.resize(std::max(buffer_.size(), static_cast<std::size_t>(std::min<std::int64_t>(
                                                static_cast<std::int64_t>(chunk), to - from))));
    for (std::int64_t at = from; at < to;) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(chunk), to - at));
        if (file_.ReadAt(at, buffer_.data(), want) != want) {
            throw FileChangedError("it is shorter than its journal entry says");
        }
        back(cursor_, buffer_.data(), want);
        at += static_cast<std::int64_t>(want);
    }
}

void InPlaceRun::ResumeAtWindows(bool towardsDone) {
    if (entry_.windows.empty()) {
        // Nothing to settle. Going on needs the state at the checkpoint.
        if (towardsDone && !checkpointState_) Replay(0, entry_.checkpoint);
        doneEnd_ = entry_.checkpoint;
        return;
    }
    if (checkpointState_) {
        checkpointState_->RestoreInto(cursor_);
    } else {
        Replay(0, entry_.checkpoint);
    }
    std::int64_t at = entry_.checkpoint;
    for (const JournalWindow& window : entry_.windows) {
        for (const PageHashes& hashes : window.pages) {
            const auto length =
                static_cast<std::size_t>(std::min<std::int64_t>(kPage, entry_.runEnd - at));
            SettlePage(at, length, hashes, towardsDone);
            at += static_cast<std::int64_t>(length);
        }
    }
    doneEnd_ = towardsDone ? at : entry_.checkpoint;
}

// Brings one page of an open window into the wanted form. Whole pages are
// either old or new; a page torn by a power cut is a mixture of old and new
// sectors, which the hashes tell apart once each mixture is tried.
void InPlaceRun::SettlePage(std::int64_t pageStart, std::size_t length, const PageHashes& hashes,
                            bool towardsDone) {
    unsigned char page[kJournalPageSize];
    unsigned char other[kJournalPageSize];
    if (file_.ReadAt(pageStart, page, length) != length) {
        throw FileChangedError("it is shorter than its journal entry says");
    }
    const std::uint64_t now = PageHash(page, length);
    const bool isNew = now == hashes.after;
    const bool isOld = !isNew && now == hashes.before;

    if (isNew || isOld) {
        std::memcpy(other, page, length);
        (isNew ? Backward() : Forward())(cursor_, other, length);
        if (isNew != towardsDone) {
            WriteOwn(pageStart, other, length, "while its journal was being settled");
        }
        return;
    }

    // Sector k is new when bit k of the mixture is set.
    const std::size_t sectors = (length + kJournalSectorSize - 1) / kJournalSectorSize;
    const Snapshot before = Snapshot::Of(cursor_);
    unsigned char oldForm[kJournalPageSize];
    unsigned char newForm[kJournalPageSize];
    for (std::uint32_t mix = 1; mix + 1 < (1u << sectors); ++mix) {
        before.RestoreInto(cursor_);
        for (std::size_t k = 0; k < sectors; ++k) {
            const std::size_t off = k * kJournalSectorSize;
            const std::size_t n = std::min(kJournalSectorSize, length - off);
            const bool sectorNew = (mix >> k) & 1u;
            std::memcpy(sectorNew ? newForm + off : oldForm + off, page + off, n);
            unsigned char* derived = sectorNew ? oldForm + off : newForm + off;
            std::memcpy(derived, page + off, n);
            (sectorNew ? Backward() : Forward())(cursor_, derived, n);
        }
        if (PageHash(oldForm, length) == hashes.before &&
            PageHash(newForm, length) == hashes.after) {
            WriteOwn(pageStart, towardsDone ? newForm : oldForm, length,
                     "while its journal was being settled");
            return;
        }
    }
    before.RestoreInto(cursor_);
    const std::int64_t end = pageStart + static_cast<std::int64_t>(length);
    throw PageInDoubtError(pageStart, end,
                           "its " + Range(pageStart, end) +
                               " are neither as they were nor as this work makes them: "
                               "something else changed them");
}

void InPlaceRun::RunToEnd() {
    const TransformFunction forward = Forward();
    const std::size_t windowBytes = pacing_.pagesPerWindow * kJournalPageSize;
    const std::size_t pieceBytes =
        std::min(windowBytes,
                 (pacing_.blockSize + kJournalPageSize - 1) / kJournalPageSize * kJournalPageSize);
    scratch_.resize(std::max(scratch_.size(), pieceBytes));
    buffer_.resize(std::max(
        buffer_.size(), static_cast<std::size_t>(std::min<std::int64_t>(
                            static_cast<std::int64_t>(windowBytes), entry_.runEnd - doneEnd_))));

    // Windows taken over from the journal have no state of their own here;
    // folding them into a checkpoint once lets the run keep its own.
    if (!entry_.windows.empty() && windowStates_.size() != entry_.windows.size()) FoldAll(false);

    std::int64_t at = doneEnd_;
    while (at < entry_.runEnd) {
        const auto length = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(windowBytes), entry_.runEnd - at));
        unsigned char* const data = buffer_.data();

        // Read the window piece by piece, each time making sure that the
        // file is still as the run left it. A piece is a whole number of
        // pages; it is read into a small buffer that stays in the processor's
        // cache, hashed, transformed and hashed again there, and only then
        // copied into the window (the kernel's copy into a large buffer is
        // several times slower than into a small one).
        JournalWindow window;
        window.start = at;
        const std::size_t pages = (length + kJournalPageSize - 1) / kJournalPageSize;
        window.pages.resize(pages);
        Snapshot before = Snapshot::Of(cursor_);
        unsigned char* const piece = scratch_.data();
        for (std::size_t off = 0; off < length; off += pieceBytes) {
            const std::size_t n = std::min(pieceBytes, length - off);
            try {
                CheckUnchanged("while it was being read");
                if (file_.ReadAt(at + static_cast<std::int64_t>(off), piece, n) != n) {
                    throw FileChangedError("it became shorter while it was being read");
                }
            } catch (...) {
                // Nothing of the window was written: the engine goes back to
                // where the file stands.
                before.RestoreInto(cursor_);
                throw;
            }
            const std::size_t first = off / kJournalPageSize;
            const std::size_t last = first + (n + kJournalPageSize - 1) / kJournalPageSize;
            for (std::size_t p = first; p < last; ++p) {
                const std::size_t po = p * kJournalPageSize - off;
                window.pages[p].before = PageHash(piece + po, std::min(kJournalPageSize, n - po));
            }
            forward(cursor_, piece, n);
            for (std::size_t p = first; p < last; ++p) {
                const std::size_t po = p * kJournalPageSize - off;
                window.pages[p].after = PageHash(piece + po, std::min(kJournalPageSize, n - po));
            }
            std::memcpy(data + off, piece, n);
        }

        // The journal names the window before the first byte of it changes.
        if (record_) record_->AppendWindow(window);
        entry_.windows.push_back(std::move(window));
        windowStates_.push_back(std::move(before));
        BeforeFirstChange();

        WriteOwn(at, data, length, "while it was being processed");
        file_.StartWriteback(at, static_cast<std::int64_t>(length));
        if (report_) {
            for (std::size_t off = 0; off < length; off += pacing_.blockSize) {
                report_->Done(at +
                              static_cast<std::int64_t>(std::min(length, off + pacing_.blockSize)));
            }
        }
        at += static_cast<std::int64_t>(length);
        doneEnd_ = at;
        if (entry_.windows.size() >= 2 * pacing_.windowsPerCheckpoint && at < entry_.runEnd) {
            Checkpoint();
        }
    }
}

// The checkpoint lags a few windows behind the run: it moves to the end of
// windows whose writing was started a while ago, waits for their pages to
// reach the disk (which by then they mostly have), and keeps the recent
// windows named. Waiting for the window just written would make the
// program wait for the disk at every checkpoint.
void InPlaceRun::Checkpoint() {
    const std::size_t folded = entry_.windows.size() - pacing_.windowsPerCheckpoint;
    const std::int64_t to = entry_.windows[folded].start;
    // Without a journal nothing outlives the process, so there is nothing to
    // flush for; the state is only kept for undoing a failure.
    if (record_) file_.WaitForWriteback(entry_.checkpoint, to - entry_.checkpoint);
    entry_.checkpoint = to;
    checkpointState_ = windowStates_[folded];
    const auto n = static_cast<std::ptrdiff_t>(folded);
    entry_.windows.erase(entry_.windows.begin(), entry_.windows.begin() + n);
    windowStates_.erase(windowStates_.begin(), windowStates_.begin() + n);
    // The journal entry is written anew (and flushed) only after the pages
    // below the checkpoint are on the disk, so the flush also makes those
    // lasting before the entry says they are.
    if (record_) record_->Replace(entry_);
}

void InPlaceRun::FoldAll(bool done) {
    if (record_ || done) file_.Sync();
    entry_.checkpoint = doneEnd_;
    entry_.windows.clear();
    windowStates_.clear();
    if (done) entry_.phase = JournalPhase::Done;
    checkpointState_ = Snapshot::Of(cursor_);
    if (record_) record_->Replace(entry_);
}

void InPlaceRun::MarkDone() {
    FoldAll(true);
}

void CompleteRun(InPlaceRun& run, PosixFile& file, JournalRecord* record, bool lastingLater) {
    const JournalEntry& e = run.entry();
    const auto withTrailer = e.dataLength + static_cast<std::int64_t>(e.trailer.size());
    const char* when = "before its trailer was written";
    const bool trailerStays = e.encrypt != e.rollingBack;
    // A file with no data had no window to name the entry on the disk.
    if (record) record->EnsureNamed();
    run.BeforeFirstChange();
    if (trailerStays) {
        run.WriteOwn(e.dataLength, e.trailer.data(), e.trailer.size(), when);
        if (file.Size() != withTrailer) run.TruncateOwn(withTrailer, when);
    } else {
        run.TruncateOwn(e.dataLength, when);
    }
    if (e.rollingBack) {
        file.SetModificationTime(e.identity.mtimeSeconds, e.identity.mtimeNanoseconds);
        run.NoteOwnWrite();
    }
    if (lastingLater && !e.rollingBack) {
        // The Done phase must not reach the disk before the data does, so the
        // entry is not touched: its windows settle every page either way.
        run.CheckUnchanged("while its trailer was written");
        return;
    }
    file.Sync();
    run.CheckUnchanged("while its trailer was written");
    if (e.rollingBack) {
        if (record) record->Remove();
        return;
    }
    run.MarkDone();
}

void RollBackRun(InPlaceRun& run, PosixFile& file, const SecretKeyTable& initialTable,
                 JournalRecord* record, ProgressReport* report, const RunPacing& pacing) {
    run.ResumeAtWindows(false);
    JournalEntry back = run.entry();
    back.rollingBack = true;
    back.runEnd = back.phase == JournalPhase::Done ? back.dataLength : back.checkpoint;
    back.checkpoint = 0;
    back.windows.clear();
    back.phase = JournalPhase::Data;
    if (record) {
        // The pages put back must be on the disk before the entry stops
        // naming them.
        file.Sync();
        record->Replace(back);
    }
    InPlaceRun undo(file, std::move(back), initialTable, record, report, pacing);
    undo.RunToEnd();
    CompleteRun(undo, file, record);
}

}  // namespace tw
