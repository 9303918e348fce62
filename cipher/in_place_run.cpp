#include "cipher/in_place_run.h"

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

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

InPlaceRun::Snapshot::Snapshot(const EngineCursor& c) : index(c.index), running(c.running) {
    std::copy(c.table, c.table + kKeyTableSize, table.data());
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
    // The entries as four bytes each, least significant first, hashed in
    // one go: one update a byte group costs more than the hash itself.
    unsigned char bytes[4 * kKeyTableSize];
    for (int k = 0; k < kKeyTableSize; ++k) {
        const auto v = static_cast<std::uint32_t>(table[k]);
        for (int b = 0; b < 4; ++b) bytes[4 * k + b] = static_cast<unsigned char>(v >> (8 * b));
    }
    crypto_generichash_update(&state, bytes, sizeof bytes);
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

namespace {

// A modification time as the checks compare it: nanoseconds since the epoch.
std::int64_t Nanoseconds(std::int64_t seconds, std::int64_t nanoseconds) {
    return seconds * 1'000'000'000 + nanoseconds;
}

std::int64_t MtimeOf(const struct stat& st) {
    return Nanoseconds(static_cast<std::int64_t>(st.st_mtim.tv_sec),
                       static_cast<std::int64_t>(st.st_mtim.tv_nsec));
}

}  // namespace

InPlaceRun::InPlaceRun(PosixFile& file, JournalEntry entry, const SecretKeyTable& initialTable,
                       JournalRecord* record, ProgressReport* report, const RunPacing& pacing,
                       Expect expect)
    : file_(file),
      entry_(std::move(entry)),
      direction_(entry_.RunEnciphers() ? Direction::Encrypt : Direction::Decrypt),
      record_(record),
      report_(report),
      pacing_(pacing),
      table_(initialTable),
      cursor_(EngineCursor::Start(table_.data())),
      doneEnd_(entry_.checkpoint) {
    if (expect == Expect::AsIdentified) {
        // The checks then also cover the time since the entry was made.
        expectedSize_.store(entry_.identity.size, std::memory_order_relaxed);
        expectedMtime_.store(
            Nanoseconds(entry_.identity.mtimeSeconds, entry_.identity.mtimeNanoseconds),
            std::memory_order_relaxed);
    } else {
        ExpectFileAsNow();
    }
    // A run that starts at the beginning knows its state there; one that
    // resumes past a checkpoint rebuilds it from the file.
    if (entry_.checkpoint == 0) checkpointState_.emplace(cursor_);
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
    expectedSize_.store(static_cast<std::int64_t>(now.st_size), std::memory_order_relaxed);
    expectedMtime_.store(MtimeOf(now), std::memory_order_relaxed);
}

bool InPlaceRun::FileAsExpected(std::int64_t size, std::int64_t mtime) const {
    return size == expectedSize_.load(std::memory_order_relaxed) &&
           mtime == expectedMtime_.load(std::memory_order_relaxed);
}

void InPlaceRun::NoteOwnWrite() {
    ExpectFileAsNow();
}

void InPlaceRun::WriteOwn(std::int64_t offset, const void* data, std::size_t count,
                          const char* when) {
    const std::lock_guard<std::mutex> lock(ownWrite_);
    CheckUnchangedHeld(when);
    ownWriteGoing_.store(true, std::memory_order_release);
    try {
        file_.WriteAt(offset, data, count);
    } catch (...) {
        NoteOwnWrite();
        ownWriteGoing_.store(false, std::memory_order_release);
        throw;
    }
    NoteOwnWrite();
    ownWriteGoing_.store(false, std::memory_order_release);
}

void InPlaceRun::BeforeFirstChange() {
    if (!beforeFirstChange_) return;
    const std::function<void()> work = std::move(beforeFirstChange_);
    beforeFirstChange_ = nullptr;
    const std::lock_guard<std::mutex> lock(ownWrite_);
    CheckUnchangedHeld("before it was changed");
    work();
    NoteOwnWrite();
}

void InPlaceRun::TruncateOwn(std::int64_t length, const char* when) {
    const std::lock_guard<std::mutex> lock(ownWrite_);
    CheckUnchangedHeld(when);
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
    if (FileAsExpected(static_cast<std::int64_t>(st.st_size), MtimeOf(st))) return;
    // A write of the run's own on another thread: its note decides (see
    // ownWriteGoing_). One that has just ended is noted by the time the lock
    // is had, and the file is looked at again.
    if (ownWriteGoing_.load(std::memory_order_acquire)) return;
    const std::lock_guard<std::mutex> lock(ownWrite_);
    CheckUnchangedHeld(when);
}

void InPlaceRun::CheckUnchangedHeld(const char* when) const {
    const struct stat st = file_.Stat();
    const auto size = static_cast<std::int64_t>(st.st_size);
    const std::int64_t expected = expectedSize_.load(std::memory_order_relaxed);
    std::string what;
    if (size != expected) {
        what = "its size went from " + std::to_string(expected) + " to " + std::to_string(size) +
               " bytes " + when;
    } else if (MtimeOf(st) != expectedMtime_.load(std::memory_order_relaxed)) {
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
    // No more than the stretch needs: a small file must not pay for a whole
    // window.
    buffer_.Reserve(static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(chunk), to - from)));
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
    const Snapshot before(cursor_);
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

namespace {

// Thrown into the hashing thread when the run stops it.
struct StopRequested {};

std::size_t PagesIn(std::size_t bytes) {
    return (bytes + kJournalPageSize - 1) / kJournalPageSize;
}

std::size_t WholePages(std::size_t bytes) {
    return PagesIn(bytes) * kJournalPageSize;
}

// Hashes the pages of a piece that starts at page `first` of its window into
// one side (before or after) of the window's page hashes.
void HashPages(const unsigned char* piece, std::size_t n, std::size_t first,
               std::vector<PageHashes>& pages, std::uint64_t PageHashes::*side) {
    for (std::size_t po = 0, p = first; po < n; po += kJournalPageSize, ++p) {
        pages[p].*side = PageHash(piece + po, std::min(kJournalPageSize, n - po));
    }
}

// Whether the pages of a transformed piece are as the window's hashes say.
bool PagesAsHashed(const unsigned char* piece, std::size_t n, std::size_t first,
                   const std::vector<PageHashes>& pages) {
    for (std::size_t po = 0, p = first; po < n; po += kJournalPageSize, ++p) {
        if (PageHash(piece + po, std::min(kJournalPageSize, n - po)) != pages[p].after) {
            return false;
        }
    }
    return true;
}

// The engine's state packed into bytes, kept for the start of every part of
// every stretch of a window hashed ahead so that the parts of the stretch can
// be transformed at once. The entries of every schedule fit a byte; a table
// whose entries do not is not packed, and its stretch is left whole.
constexpr std::size_t kPackedState = 512;
constexpr std::size_t kPackedTable = kPackedState - static_cast<std::size_t>(kKeyTableSize);

using PackedStates = std::vector<std::uint8_t, SecretAllocator<std::uint8_t>>;

void PackState(const EngineCursor& cursor, std::uint8_t* to) {
    std::uint32_t fits = 1;
    for (int k = 0; k < kKeyTableSize; ++k) {
        const auto e = static_cast<std::uint32_t>(cursor.table[k]);
        fits &= e <= 0xFFu ? 1u : 0u;
        to[kPackedTable + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(e);
    }
    to[0] = static_cast<std::uint8_t>(fits);
    std::memcpy(to + 2, &cursor.index, sizeof cursor.index);
    std::memcpy(to + 6, &cursor.running, sizeof cursor.running);
}

// false when the state was not packed.
bool UnpackState(const std::uint8_t* from, EngineCursor& cursor) {
    if (from[0] == 0) return false;
    for (int k = 0; k < kKeyTableSize; ++k) {
        cursor.table[k] = from[kPackedTable + static_cast<std::size_t>(k)];
    }
    std::memcpy(&cursor.index, from + 2, sizeof cursor.index);
    std::memcpy(&cursor.running, from + 6, sizeof cursor.running);
    return true;
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Waits until value is no longer seen, and returns it. The other side is
// mostly a piece away, some microseconds, and waking a thread that slept
// takes about as long again: so the wait spins a few microseconds, then
// keeps looking while it lets other threads on (some hundred microseconds),
// and only then sleeps.
std::uint64_t AwaitChange(const std::atomic<std::uint64_t>& value, std::uint64_t seen) {
    constexpr int kSpins = 200;
    constexpr int kYields = 200;
    for (int k = 0; k < kSpins + kYields; ++k) {
        const std::uint64_t now = value.load(std::memory_order_acquire);
        if (now != seen) return now;
        if (k < kSpins) {
            CpuRelax();
        } else {
            std::this_thread::yield();
        }
    }
    value.wait(seen, std::memory_order_acquire);
    return value.load(std::memory_order_acquire);
}

}  // namespace

// Runs the engine over a stretch while the stretch is being read: the run
// reads it piece by piece into its buffer and hands each piece over, and
// this thread transforms the pieces in place right behind the reads and
// compares their pages with the window's record. Reading and transforming
// overlap, and the run waits only for the last piece before it writes.
class FollowingTransform {
  public:
    // Starts the thread; throws std::system_error when it cannot. The cursor
    // is the thread's from the first byte handed over until Settle.
    FollowingTransform(TransformFunction forward, EngineCursor& cursor)
        : forward_(forward), cursor_(cursor), thread_([this] { Work(); }) {}
    FollowingTransform(const FollowingTransform&) = delete;
    FollowingTransform& operator=(const FollowingTransform&) = delete;
    ~FollowingTransform() {
        published_.store(read_ | kStop, std::memory_order_release);
        published_.notify_one();
        thread_.join();
    }

    // The next stretch goes into data and starts at page firstPage of
    // window. Only once the one before has settled.
    void Begin(unsigned char* data, const JournalWindow& window, std::size_t firstPage) {
        data_ = data;
        window_ = &window;
        firstPage_ = firstPage;
        base_ = read_;
    }

    // The stretch's first `bytes` bytes are in the buffer.
    void Publish(std::size_t bytes) {
        read_ = base_ + bytes;
        published_.store(read_, std::memory_order_release);
        published_.notify_one();
    }

    // Waits until everything handed over is transformed. false: a page of
    // the stretch was not as its record says.
    bool Settle() {
        for (std::uint64_t done = done_.load(std::memory_order_acquire); done != read_;) {
            done = AwaitChange(done_, done);
        }
        return !mismatch_.exchange(false, std::memory_order_relaxed);
    }

  private:
    static constexpr std::uint64_t kStop = std::uint64_t{1} << 63;

    void Work() {
        for (std::uint64_t done = 0;;) {
            const std::uint64_t upTo = AwaitChange(published_, done);
            if ((upTo & kStop) != 0) return;
            const auto off = static_cast<std::size_t>(done - base_);
            const auto n = static_cast<std::size_t>(upTo - done);
            unsigned char* const piece = data_ + off;
            forward_(cursor_, piece, n);
            if (!PagesAsHashed(piece, n, firstPage_ + off / kJournalPageSize, window_->pages)) {
                mismatch_.store(true, std::memory_order_relaxed);
            }
            done = upTo;
            done_.store(done, std::memory_order_release);
            done_.notify_one();
        }
    }

    TransformFunction forward_;
    EngineCursor& cursor_;
    // The stretch: set by the run before it hands over the stretch's first
    // bytes, read by the thread after it sees them.
    unsigned char* data_ = nullptr;
    const JournalWindow* window_ = nullptr;
    std::size_t firstPage_ = 0;
    std::uint64_t base_ = 0;  // bytes handed over before the stretch
    std::uint64_t read_ = 0;  // the run's own count of the bytes handed over
    std::atomic<std::uint64_t> published_{0};
    std::atomic<std::uint64_t> done_{0};
    std::atomic<bool> mismatch_{false};
    std::thread thread_;  // last: it starts once the rest is set
};

namespace {

// Pieces of the file handed from one thread to another through a few
// page-aligned slots, in order. Either side gets nullptr once the ring is
// stopped.
class PieceRing {
  public:
    static constexpr std::uint64_t kSlots = 3;

    explicit PieceRing(std::size_t slotBytes) : slotBytes_(slotBytes) {
        slots_.Reserve(kSlots * slotBytes);
    }

    // The producer's next slot (its index for what goes with it), once the
    // consumer is done with what was there.
    unsigned char* NextFree(std::size_t& index) {
        for (std::uint64_t emptied = emptied_.load(std::memory_order_acquire);;) {
            if ((emptied & kStop) != 0) return nullptr;
            if (produced_ - emptied < kSlots) break;
            emptied = AwaitChange(emptied_, emptied);
        }
        index = static_cast<std::size_t>(produced_ % kSlots);
        return slots_.data() + index * slotBytes_;
    }
    // (Counted up rather than stored, so that a stop set meanwhile stays.)
    void Fill() {
        ++produced_;
        filled_.fetch_add(1, std::memory_order_release);
        filled_.notify_one();
    }

    // The consumer's next filled slot and its index.
    unsigned char* NextFilled(std::size_t& index) {
        for (std::uint64_t filled = filled_.load(std::memory_order_acquire);;) {
            if ((filled & kStop) != 0) return nullptr;
            if (filled != consumed_) break;
            filled = AwaitChange(filled_, filled);
        }
        index = static_cast<std::size_t>(consumed_ % kSlots);
        return slots_.data() + index * slotBytes_;
    }
    void Empty() {
        ++consumed_;
        emptied_.fetch_add(1, std::memory_order_release);
        emptied_.notify_one();
    }

    void Stop() {
        filled_.fetch_or(kStop, std::memory_order_acq_rel);
        emptied_.fetch_or(kStop, std::memory_order_acq_rel);
        filled_.notify_all();
        emptied_.notify_all();
    }

  private:
    static constexpr std::uint64_t kStop = std::uint64_t{1} << 63;

    const std::size_t slotBytes_;
    AlignedBytes slots_;
    std::uint64_t produced_ = 0;  // the producer's own count
    std::uint64_t consumed_ = 0;  // the consumer's own count
    std::atomic<std::uint64_t> filled_{0};
    std::atomic<std::uint64_t> emptied_{0};
};

}  // namespace

// Starts the writing back of what the run has written, on a thread of its
// own: handing a stretch's pages to the disk costs the kernel a good part of
// what writing them cost, and the run need not wait for it. Ranges handed
// over while the thread is busy are merged into one.
class WritebackStarter {
  public:
    // Starts the thread; throws std::system_error when it cannot.
    explicit WritebackStarter(PosixFile& file) : file_(file), thread_([this] { Work(); }) {}
    WritebackStarter(const WritebackStarter&) = delete;
    WritebackStarter& operator=(const WritebackStarter&) = delete;
    ~WritebackStarter() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }

    void Start(std::int64_t at, std::int64_t length) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (from_ == to_) {
                from_ = at;
                to_ = at + length;
            } else {
                from_ = std::min(from_, at);
                to_ = std::max(to_, at + length);
            }
        }
        changed_.notify_one();
    }

  private:
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || from_ != to_; });
            if (stop_) return;
            const std::int64_t from = std::exchange(from_, 0);
            const std::int64_t to = std::exchange(to_, 0);
            lock.unlock();
            file_.StartWriteback(from, to - from);
            lock.lock();
        }
    }

    PosixFile& file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t from_ = 0;  // the range still to start; empty when from_ == to_
    std::int64_t to_ = 0;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the rest is set
};

// The writes of the parts of a run's stretches, in the order of the file:
// each part waits for the turn of the one before it. Stopped, no part
// writes any more.
struct WriteTurns {
    static constexpr std::uint64_t kStopped = ~std::uint64_t{0};
    std::atomic<std::uint64_t> next{0};
    // Where the last part written ends (0: none yet).
    std::atomic<std::int64_t> writtenEnd{0};

    void Stop() {
        next.store(kStopped, std::memory_order_release);
        next.notify_all();
    }
};

namespace {

// How many threads take the parts of each stretch of a window hashed ahead.
constexpr std::size_t kParts = 3;

// Where a stretch of `pieces` pieces is cut into kParts parts, in whole
// pieces, as the pieces before each cut: the first part the largest, and
// a stretch of fewer pieces than parts cut into as many parts as pieces
// (the cuts after them fall at its end).
std::array<std::size_t, kParts + 1> PieceCuts(std::size_t pieces) {
    std::array<std::size_t, kParts + 1> cuts{};
    for (std::size_t j = 0; j <= kParts; ++j) cuts[j] = (pieces * j + kParts - 1) / kParts;
    return cuts;
}

}  // namespace

// One of the threads that take the parts of the stretches of a window hashed
// ahead. Each reads its part piece by piece, making sure each time that the
// file is still as the run left it, transforms it from the engine's state
// where the part begins, compares its pages with the window's record and, in
// its turn, writes it back. Read, transformed and written by one processor,
// a part is still in that processor's cache when it is written: the kernel
// copies it several times faster than bytes last touched on another one,
// and the threads read and transform side by side while another writes.
class PartWorker {
  public:
    struct Job {
        unsigned char* data = nullptr;  // where the part is read to
        std::int64_t at = 0;
        std::size_t length = 0;
        std::size_t pieceBytes = 0;
        const JournalWindow* window = nullptr;
        std::size_t firstPage = 0;  // of the part, in the window
        // The engine's state at `at`, packed; nullptr: the cursor as it is.
        const std::uint8_t* start = nullptr;
        std::uint64_t turn = 0;   // the write's turn
        std::uint64_t turns = 1;  // the turns it takes (kParts: a whole stretch)
    };
    struct Outcome {
        std::exception_ptr error;  // what stopped the part
    };

    // Starts the thread; throws std::system_error when it cannot. The cursor
    // is the thread's while a job is handed over and not yet awaited.
    PartWorker(InPlaceRun& run, TransformFunction forward, EngineCursor& cursor, WriteTurns& turns)
        : run_(run), forward_(forward), cursor_(cursor), turns_(turns), thread_([this] {
              Work();
          }) {}
    PartWorker(const PartWorker&) = delete;
    PartWorker& operator=(const PartWorker&) = delete;
    ~PartWorker() {
        Await();
        handed_.store(kStop, std::memory_order_release);
        handed_.notify_one();
        thread_.join();
    }

    // Only once the job before has been awaited.
    void Hand(const Job& job) {
        job_ = job;
        outcome_ = {};
        busy_ = true;
        handed_.store(++jobs_, std::memory_order_release);
        handed_.notify_one();
    }

    // Waits until the job handed over is done; its outcome (nothing when no
    // job was handed over).
    Outcome Await() {
        if (!busy_) return {};
        for (std::uint64_t done = done_.load(std::memory_order_acquire); done != jobs_;) {
            done = AwaitChange(done_, done);
        }
        busy_ = false;
        return std::move(outcome_);
    }

  private:
    static constexpr std::uint64_t kStop = ~std::uint64_t{0};

    void Work() {
        for (std::uint64_t seen = 0;;) {
            seen = AwaitChange(handed_, seen);
            if (seen == kStop) return;
            try {
                Run();
            } catch (...) {
                outcome_.error = std::current_exception();
                turns_.Stop();
            }
            done_.store(seen, std::memory_order_release);
            done_.notify_one();
        }
    }

    void Run() {
        const Job& job = job_;
        if (job.start != nullptr) UnpackState(job.start, cursor_);
        for (std::size_t off = 0; off < job.length; off += job.pieceBytes) {
            const std::size_t n = std::min(job.pieceBytes, job.length - off);
            unsigned char* const piece = job.data + off;
            run_.CheckUnchanged("while it was being read");
            if (run_.file_.ReadAt(job.at + static_cast<std::int64_t>(off), piece, n) != n) {
                throw FileChangedError("it became shorter while it was being read");
            }
            forward_(cursor_, piece, n);
            if (!PagesAsHashed(piece, n, job.firstPage + off / kJournalPageSize,
                               job.window->pages)) {
                throw FileChangedError(
                    "its bytes changed while it was being read, so another program wrote to it");
            }
        }
        for (std::uint64_t next = turns_.next.load(std::memory_order_acquire); next != job.turn;) {
            if (next == WriteTurns::kStopped) return;  // a part before this one failed
            next = AwaitChange(turns_.next, next);
        }
        run_.WriteOwn(job.at, job.data, job.length, "while it was being processed");
        turns_.writtenEnd.store(job.at + static_cast<std::int64_t>(job.length),
                                std::memory_order_release);
        // Unless a part after this one failed meanwhile and stopped the turns.
        std::uint64_t mine = job.turn;
        turns_.next.compare_exchange_strong(mine, job.turn + job.turns, std::memory_order_acq_rel);
        turns_.next.notify_all();
        // A large run always goes on past any one stretch.
        run_.StartWritingBack(job.at, job.length, true);
    }

    InPlaceRun& run_;
    TransformFunction forward_;
    EngineCursor& cursor_;
    WriteTurns& turns_;
    Job job_;  // set by the run before it hands the job over
    Outcome outcome_;
    bool busy_ = false;       // the run's own: a job handed over and not awaited
    std::uint64_t jobs_ = 0;  // the run's own count of jobs handed over
    std::atomic<std::uint64_t> handed_{0};
    std::atomic<std::uint64_t> done_{0};
    std::thread thread_;  // last: it starts once the rest is set
};

void InPlaceRun::RunToEnd() {
    // Windows taken over from the journal have no state of their own here;
    // folding them into a checkpoint once lets the run keep its own.
    if (!entry_.windows.empty() && windowStates_.size() != entry_.windows.size()) FoldAll(false);

    const std::size_t windowBytes = pacing_.pagesPerWindow * kJournalPageSize;
    const std::size_t chunkBytes = std::min(windowBytes, pacing_.pagesPerChunk * kJournalPageSize);
    const std::size_t pieceBytes = std::min(chunkBytes, WholePages(pacing_.blockSize));
    if (entry_.runEnd - doneEnd_ > static_cast<std::int64_t>(chunkBytes)) {
        // Writing behind holds two stretches at once, each half as long, so
        // that the run holds no more than it would with one.
        std::size_t stretchBytes = chunkBytes;
        if (pacing_.writeBehind && chunkBytes >= 2 * kJournalPageSize) {
            stretchBytes = chunkBytes / 2 / kJournalPageSize * kJournalPageSize;
        }
        const std::size_t stretchPiece = std::min(stretchBytes, pieceBytes);
        if (RunHashedAhead(windowBytes, stretchBytes, stretchPiece)) return;
    }
    // A window that fits in memory is read once: hashed, transformed and
    // hashed again in one pass. The encoder's trailer follows the last
    // stretch in the same write, which is as if it came right after it.
    const bool trailerAfter = entry_.encrypt && !entry_.rollingBack &&
                              entry_.runEnd == entry_.dataLength && !entry_.trailer.empty();
    buffer_.Reserve(static_cast<std::size_t>(std::min<std::int64_t>(
                        static_cast<std::int64_t>(chunkBytes), entry_.runEnd - doneEnd_)) +
                    (trailerAfter ? entry_.trailer.size() : 0));
    while (doneEnd_ < entry_.runEnd) {
        const std::int64_t at = doneEnd_;
        const auto length = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(chunkBytes), entry_.runEnd - at));
        JournalWindow window;
        window.start = at;
        window.pages.resize(PagesIn(length));
        // The engine's state before the window is kept where it stays (a
        // key table is a secret block of its own: no copy of it is made).
        windowStates_.emplace_back(cursor_);
        try {
            TransformStretch(at, length, pieceBytes, window, windowStates_.back());
            // The journal names the window before the first byte of it changes.
            if (record_) record_->AppendWindow(window);
            entry_.windows.push_back(std::move(window));
        } catch (...) {
            windowStates_.pop_back();
            throw;
        }
        BeforeFirstChange();
        const bool last = at + static_cast<std::int64_t>(length) == entry_.runEnd;
        WriteStretch(at, length, trailerAfter && last);
        if (entry_.windows.size() >= 2 * pacing_.windowsPerCheckpoint && doneEnd_ < entry_.runEnd) {
            Checkpoint();
        }
    }
}

// Reads [at, at + length) into buffer_ piece by piece, each time making sure
// that the file is still as the run left it, and transforms it, hashing each
// page before and after into window. A piece is a whole number of pages; it
// is read into a small buffer that stays in the processor's cache, worked on
// there and only then copied on (the kernel's copy into a large buffer is
// several times slower than into a small one). On any failure the engine
// goes back to before.
void InPlaceRun::TransformStretch(std::int64_t at, std::size_t length, std::size_t pieceBytes,
                                  JournalWindow& window, const Snapshot& before) {
    const TransformFunction forward = Forward();
    const std::size_t firstPage = static_cast<std::size_t>((at - window.start) / kPage);
    // A stretch of one piece is small enough to stay in the cache where it
    // lands, and is read straight into the buffer.
    const bool whole = length <= pieceBytes;
    if (!whole) scratch_.Reserve(pieceBytes);
    unsigned char* const piece = whole ? buffer_.data() : scratch_.data();
    try {
        for (std::size_t off = 0; off < length; off += pieceBytes) {
            const std::size_t n = std::min(pieceBytes, length - off);
            CheckUnchanged("while it was being read");
            if (file_.ReadAt(at + static_cast<std::int64_t>(off), piece, n) != n) {
                throw FileChangedError("it became shorter while it was being read");
            }
            const std::size_t first = firstPage + off / kJournalPageSize;
            HashPages(piece, n, first, window.pages, &PageHashes::before);
            forward(cursor_, piece, n);
            HashPages(piece, n, first, window.pages, &PageHashes::after);
            if (!whole) std::memcpy(buffer_.data() + off, piece, n);
        }
    } catch (...) {
        // Nothing of the stretch was written: the engine goes back to where
        // the file stands.
        before.RestoreInto(cursor_);
        throw;
    }
}

// Reads a stretch of a window hashed ahead again into data, piece by
// piece, each time making sure that the file is still as the run left it;
// the followers transform the pieces behind the reads and check their pages
// against the window's record. Only the transformed pages need comparing:
// from the same engine state, other bytes could not have come out the same.
// With a second follower (set to the engine's state at split) the two
// pieces of the stretch go to one each, read in turns, so that both are
// transformed at once. On any failure the engine goes back to before.
void InPlaceRun::ReadStretchAgain(std::int64_t at, std::size_t length, unsigned char* data,
                                  std::size_t pieceBytes, const JournalWindow& window,
                                  const Snapshot& before, FollowingTransform& first,
                                  FollowingTransform* second, std::size_t split) {
    const std::size_t firstPage = static_cast<std::size_t>((at - window.start) / kPage);
    if (second == nullptr) split = length;
    first.Begin(data, window, firstPage);
    if (split < length) {
        second->Begin(data + split, window, firstPage + split / kJournalPageSize);
    }
    auto read = [&](std::size_t off) {
        const std::size_t n = std::min(pieceBytes, length - off);
        CheckUnchanged("while it was being read");
        if (file_.ReadAt(at + static_cast<std::int64_t>(off), data + off, n) != n) {
            throw FileChangedError("it became shorter while it was being read");
        }
        if (off < split) {
            first.Publish(off + n);
        } else {
            second->Publish(off + n - split);
        }
    };
    bool asRecorded = false;
    try {
        for (std::size_t off = 0; off < split || split + off < length; off += pieceBytes) {
            if (off < split) read(off);
            if (split + off < length) read(split + off);
        }
        asRecorded = first.Settle();
        if (split < length) asRecorded = second->Settle() && asRecorded;
    } catch (...) {
        first.Settle();
        if (split < length) second->Settle();
        before.RestoreInto(cursor_);
        throw;
    }
    if (!asRecorded) {
        before.RestoreInto(cursor_);
        throw FileChangedError(
            "its bytes changed while it was being read, so another program wrote to it");
    }
}

void InPlaceRun::WriteStretch(std::int64_t at, std::size_t length, bool withTrailer) {
    std::size_t count = length;
    if (withTrailer) {
        std::memcpy(buffer_.data() + length, entry_.trailer.data(), entry_.trailer.size());
        count += entry_.trailer.size();
    }
    WriteOwn(at, buffer_.data(), count, "while it was being processed");
    trailerWritten_ = withTrailer;
    StartWritingBack(at, length,
                     at > 0 || doneEnd_ + static_cast<std::int64_t>(length) < entry_.runEnd);
    Written(at, length);
}

// Writing back early lets the disk work while the run goes on; a run of one
// stretch (goesOn false) has nothing to go on with, and a batch of small
// files writes better all at once.
void InPlaceRun::StartWritingBack(std::int64_t at, std::size_t length, bool goesOn) {
    if (writeback_) {
        writeback_->Start(at, static_cast<std::int64_t>(length));
    } else if (goesOn) {
        file_.StartWriteback(at, static_cast<std::int64_t>(length));
    }
}

void InPlaceRun::Written(std::int64_t at, std::size_t length) {
    if (report_) {
        for (std::size_t off = 0; off < length; off += pacing_.blockSize) {
            report_->Done(at +
                          static_cast<std::int64_t>(std::min(length, off + pacing_.blockSize)));
        }
    }
    doneEnd_ = at + static_cast<std::int64_t>(length);
}

// A file larger than the memory one window may take: its windows are hashed
// ahead, by a thread that reads the file and one that runs a copy of the
// engine over what it read, so that each window's record can be flushed
// before its first byte is written and the disk's flushes stay few, while
// only a small stretch of the file is in memory at once. Each stretch is then
// read again in kParts parts, by as many more threads that each transform
// their part, check it against the record and write it in its turn (writing
// behind; otherwise the run reads each stretch itself while two followers
// transform it, and writes it); the start of the writing back is left to one
// more. Returns false when the threads could not be started (nothing was
// done then).
bool InPlaceRun::RunHashedAhead(std::size_t windowBytes, std::size_t chunkBytes,
                                std::size_t pieceBytes) {
    const std::int64_t from = doneEnd_;
    const std::int64_t end = entry_.runEnd;
    const auto windowCount =
        static_cast<std::size_t>((end - from + static_cast<std::int64_t>(windowBytes) - 1) /
                                 static_cast<std::int64_t>(windowBytes));
    auto windowStart = [&](std::size_t k) {
        return from + static_cast<std::int64_t>(k * windowBytes);
    };
    auto windowLength = [&](std::size_t k) {
        return static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(windowBytes), end - windowStart(k)));
    };

    struct Hashed {
        JournalWindow window;
        PackedStates starts;  // the engine's state where each stretch begins
        // and where its parts after the first begin (kParts - 1 a stretch)
        PackedStates cuts;
        std::exception_ptr error;
    };
    // Where a stretch of n bytes is cut into parts, in whole pieces: cuts[j]
    // is where part j begins; a part that begins at n holds nothing.
    auto cutsOf = [&](std::size_t n) {
        std::array<std::size_t, kParts + 1> cuts = PieceCuts((n + pieceBytes - 1) / pieceBytes);
        for (std::size_t& cut : cuts) cut = std::min(n, cut * pieceBytes);
        return cuts;
    };
    auto cutState = [](PackedStates& states, std::size_t stretch, std::size_t part) {
        return states.data() + (stretch * (kParts - 1) + part - 1) * kPackedState;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Hashed> ready;
    bool stop = false;
    const Snapshot start(cursor_);
    const TransformFunction forward = Forward();

    // The hashing is two threads: one reads the windows ahead and hashes
    // their pages as they are, the other runs the engine over what the first
    // has read and hashes the pages as they become.
    PieceRing pieces(pieceBytes);
    struct PieceRead {
        std::vector<std::uint64_t> before;  // the hashes of its pages
        std::exception_ptr error;           // why the reading stopped there
    };
    std::array<PieceRead, PieceRing::kSlots> read;
    for (PieceRead& r : read) r.before.resize(pieceBytes / kJournalPageSize);

    auto readAhead = [&] {
        for (std::size_t k = 0; k < windowCount; ++k) {
            const std::int64_t at = windowStart(k);
            const std::size_t length = windowLength(k);
            for (std::size_t off = 0; off < length; off += pieceBytes) {
                std::size_t index = 0;
                unsigned char* const slot = pieces.NextFree(index);
                if (slot == nullptr) return;
                const std::size_t n = std::min(pieceBytes, length - off);
                try {
                    if (file_.ReadAt(at + static_cast<std::int64_t>(off), slot, n) != n) {
                        throw FileChangedError("it became shorter while it was being read");
                    }
                    for (std::size_t po = 0, p = 0; po < n; po += kJournalPageSize, ++p) {
                        read[index].before[p] =
                            PageHash(slot + po, std::min(kJournalPageSize, n - po));
                    }
                } catch (...) {
                    read[index].error = std::current_exception();
                    pieces.Fill();
                    return;
                }
                pieces.Fill();
            }
        }
    };

    auto hashAhead = [&] {
        SecretKeyTable table;
        EngineCursor cursor = EngineCursor::Start(table.data());
        start.RestoreInto(cursor);
        for (std::size_t k = 0; k < windowCount; ++k) {
            Hashed hashed;
            try {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return stop || ready.empty(); });
                    if (stop) throw StopRequested{};
                }
                const std::int64_t at = windowStart(k);
                const std::size_t length = windowLength(k);
                hashed.window.start = at;
                hashed.window.pages.resize(PagesIn(length));
                const std::size_t stretches = (length + chunkBytes - 1) / chunkBytes;
                hashed.starts.assign(stretches * kPackedState, 0);
                hashed.cuts.assign(stretches * (kParts - 1) * kPackedState, 0);
                for (std::size_t off = 0; off < length; off += pieceBytes) {
                    std::size_t index = 0;
                    unsigned char* const slot = pieces.NextFilled(index);
                    if (slot == nullptr) throw StopRequested{};
                    if (read[index].error) std::rethrow_exception(read[index].error);
                    const std::size_t n = std::min(pieceBytes, length - off);
                    const std::size_t first = off / kJournalPageSize;
                    for (std::size_t p = 0; p < PagesIn(n); ++p) {
                        hashed.window.pages[first + p].before = read[index].before[p];
                    }
                    // The state is packed where each stretch begins and where
                    // each of its parts begins; the engine stops at each such
                    // place.
                    for (std::size_t done = 0; done < n;) {
                        const std::size_t place = off + done;
                        const std::size_t stretch = place / chunkBytes;
                        const std::size_t begin = stretch * chunkBytes;
                        const std::size_t stretchLength = std::min(chunkBytes, length - begin);
                        if (place == begin) {
                            PackState(cursor, hashed.starts.data() + stretch * kPackedState);
                        }
                        std::size_t next = begin + stretchLength;
                        const auto cuts = cutsOf(stretchLength);
                        for (std::size_t j = 1; j < kParts && cuts[j] < stretchLength; ++j) {
                            const std::size_t cut = begin + cuts[j];
                            if (place == cut) {
                                PackState(cursor, cutState(hashed.cuts, stretch, j));
                            }
                            if (cut > place) next = std::min(next, cut);
                        }
                        const std::size_t to = std::min(next, off + n) - off;
                        forward(cursor, slot + done, to - done);
                        done = to;
                    }
                    HashPages(slot, n, first, hashed.window.pages, &PageHashes::after);
                    pieces.Empty();
                }
            } catch (const StopRequested&) {
                return;
            } catch (...) {
                hashed.error = std::current_exception();
            }
            const bool failed = hashed.error != nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex);
                ready.push_back(std::move(hashed));
            }
            changed.notify_all();
            if (failed) return;
        }
    };

    // The workers after the first, and the second follower, transform from
    // cursors of their own, set to the state the hashing found where their
    // parts begin.
    std::array<SecretKeyTable, kParts - 1> partTables;
    std::vector<EngineCursor> partCursors;
    for (SecretKeyTable& table : partTables) {
        partCursors.push_back(EngineCursor::Start(table.data()));
    }
    const auto cursorOf = [&](std::size_t j) -> EngineCursor& {
        return j == 0 ? cursor_ : partCursors[j - 1];
    };
    EngineCursor& halfCursor = partCursors[0];
    // The run's engine goes on from where another cursor left it.
    const auto takeState = [this](const EngineCursor& source) {
        std::copy(source.table, source.table + kKeyTableSize, cursor_.table);
        cursor_.index = source.index;
        cursor_.running = source.running;
    };
    // Writing behind, the parts of each stretch are read, transformed and
    // written by kParts workers; otherwise, or without their threads, the run
    // reads each stretch itself while followers transform it, and writes it
    // (or has it written) whole.
    WriteTurns turns;
    std::array<std::optional<PartWorker>, kParts> workers;
    if (pacing_.writeBehind) {
        try {
            for (std::size_t j = 0; j < kParts; ++j) {
                workers[j].emplace(*this, forward, cursorOf(j), turns);
            }
        } catch (const std::system_error&) {
            for (auto& worker : workers) worker.reset();
        }
    }
    const bool byParts = workers[kParts - 1].has_value();
    std::optional<FollowingTransform> follower;
    std::optional<FollowingTransform> halfFollower;
    std::thread reader;
    std::thread hasher;
    try {
        if (!byParts) follower.emplace(forward, cursor_);
        reader = std::thread(readAhead);
    } catch (const std::system_error&) {
        return false;
    }
    try {
        hasher = std::thread(hashAhead);
    } catch (const std::system_error&) {
        pieces.Stop();
        reader.join();
        return false;
    }
    // Without this thread the stretches are transformed whole.
    try {
        if (!byParts) halfFollower.emplace(forward, halfCursor);
    } catch (const std::system_error&) {
    }
    // Without this thread the run starts the writing back itself.
    std::optional<WritebackStarter> writeback;
    try {
        writeback.emplace(file_);
        writeback_ = &*writeback;
    } catch (const std::system_error&) {
    }
    // The buffers of the parts after the first, which are never larger than
    // the first (a stretch handed over whole goes to the first worker).
    std::array<AlignedBytes, kParts - 1> others;
    // What the workers wrote, told (the progress report is the run's own).
    auto tellWritten = [&] {
        const std::int64_t writtenEnd = turns.writtenEnd.load(std::memory_order_acquire);
        if (writtenEnd > doneEnd_) {
            Written(doneEnd_, static_cast<std::size_t>(writtenEnd - doneEnd_));
        }
    };
    // The first failure in the order of the file, of the parts handed over.
    struct Failure {
        std::exception_ptr error;
        std::uint64_t turn = ~std::uint64_t{0};
        void Note(const PartWorker::Outcome& outcome, std::uint64_t at) {
            if (outcome.error && at < turn) {
                error = outcome.error;
                turn = at;
            }
        }
    };
    Failure failure;
    std::uint64_t turn = 0;                    // of the next stretch handed over
    std::array<std::uint64_t, kParts> last{};  // the turn of the last part handed to each
    std::size_t endIn = 0;  // the worker whose cursor holds the state after the last stretch
    auto await = [&](std::size_t j) { failure.Note(workers[j]->Await(), last[j]); };
    // All workers done, everything written told, and the engine's state
    // where the last stretch ends in the run's cursor.
    auto drainParts = [&] {
        for (std::size_t j = 0; j < kParts; ++j) await(j);
        tellWritten();
        if (endIn != 0 && !failure.error) takeState(cursorOf(endIn));
        endIn = 0;
        if (failure.error) std::rethrow_exception(failure.error);
    };
    auto stopHasher = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();
        pieces.Stop();
        hasher.join();
        reader.join();
    };

    try {
        buffer_.Reserve(chunkBytes);
        if (byParts) {
            const std::size_t partBytes = cutsOf(chunkBytes)[1];
            for (AlignedBytes& buffer : others) buffer.Reserve(partBytes);
        }
        auto takeHashed = [&] {
            Hashed hashed;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return !ready.empty(); });
                hashed = std::move(ready.front());
                ready.pop_front();
            }
            changed.notify_all();
            return hashed;
        };
        // The journal names a window before the first byte of it changes.
        // The next window's record goes to the disk while this one is
        // written, so the run does not wait for the flush; it only waits for
        // it to be done before that window begins.
        Hashed current = takeHashed();
        if (current.error) std::rethrow_exception(current.error);
        if (record_) record_->AppendWindow(current.window);
        for (std::size_t k = 0; k < windowCount; ++k) {
            entry_.windows.push_back(std::move(current.window));
            windowStates_.emplace_back(cursor_);
            // Every window but the newest, which is named but not yet begun,
            // was written (each window's writes are done before the next
            // begins). The journal's side of it (the wait for those pages and
            // the entry written anew) goes with the naming of the next window.
            std::optional<std::pair<std::int64_t, JournalEntry>> checkpoint;
            if (entry_.windows.size() > 2 * pacing_.windowsPerCheckpoint) {
                const std::int64_t was = entry_.checkpoint;
                FoldCheckpoint();
                if (record_) checkpoint.emplace(was, entry_);
            }
            BeforeFirstChange();

            Hashed next;
            if (k + 1 < windowCount) next = takeHashed();
            const bool nameNext = record_ && k + 1 < windowCount && !next.error;
            // The checkpoint before the next window's name: the journal
            // takes one change at a time, in order.
            auto journalWork = [this, &checkpoint, &next, nameNext] {
                if (checkpoint) LastCheckpoint(checkpoint->first, checkpoint->second);
                if (nameNext) record_->AppendWindow(next.window);
            };
            std::future<void> naming;
            if (checkpoint || nameNext) {
                try {
                    naming = std::async(std::launch::async, journalWork);
                } catch (const std::system_error&) {
                    journalWork();
                }
            }
            const std::int64_t at = windowStart(k);
            const std::size_t length = windowLength(k);
            bool failed = false;
            for (std::size_t off = 0; byParts && !failed && off < length; off += chunkBytes) {
                const std::size_t n = std::min(chunkBytes, length - off);
                const std::int64_t stretch = at + static_cast<std::int64_t>(off);
                const std::size_t s = off / chunkBytes;
                const std::uint8_t* const begins = current.starts.data() + s * kPackedState;
                // The parts that hold bytes; without the state where each one
                // begins, the stretch goes whole to the first worker.
                const auto cuts = cutsOf(n);
                std::size_t parts = 1;
                while (parts < kParts && cuts[parts] < n) ++parts;
                for (std::size_t j = 1; j < parts; ++j) {
                    if (cutState(current.cuts, s, j)[0] == 0) parts = 1;
                }
                await(0);
                // A stretch whose state was not packed begins where the one
                // before it ended, once that one is done.
                const bool startKnown = off == 0 || begins[0] != 0;
                if (!startKnown) drainParts();
                if (failure.error) break;
                tellWritten();
                PartWorker::Job job;
                job.pieceBytes = pieceBytes;
                job.window = &entry_.windows.back();
                for (std::size_t j = 0; j < parts; ++j) {
                    if (j > 0) await(j);
                    if (failure.error) {
                        failed = true;
                        break;
                    }
                    job.data = j == 0 ? buffer_.data() : others[j - 1].data();
                    job.at = stretch + static_cast<std::int64_t>(cuts[j]);
                    job.length = (j + 1 < parts ? cuts[j + 1] : n) - cuts[j];
                    job.firstPage = static_cast<std::size_t>((job.at - job.window->start) / kPage);
                    job.start = j > 0                     ? cutState(current.cuts, s, j)
                                : off == 0 || !startKnown ? nullptr
                                                          : begins;
                    job.turn = turn + j;
                    // The last part's write moves the turn on to the next stretch.
                    job.turns = j + 1 < parts ? 1 : kParts - j;
                    last[j] = job.turn;
                    workers[j]->Hand(job);
                    endIn = j;
                }
                turn += kParts;
            }
            if (byParts) drainParts();
            for (std::size_t off = 0; !byParts && off < length; off += chunkBytes) {
                const std::size_t n = std::min(chunkBytes, length - off);
                const std::int64_t stretch = at + static_cast<std::int64_t>(off);
                const Snapshot before = off == 0 ? windowStates_.back() : Snapshot(cursor_);
                // The second follower takes all parts after the first.
                const std::size_t split = cutsOf(n)[1];
                const bool inTwo =
                    halfFollower && split < n &&
                    UnpackState(cutState(current.cuts, off / chunkBytes, 1), halfCursor);
                ReadStretchAgain(stretch, n, buffer_.data(), pieceBytes, entry_.windows.back(),
                                 before, *follower, inTwo ? &*halfFollower : nullptr,
                                 inTwo ? split : 0);
                // The engine goes on from where the second follower left it.
                if (inTwo) takeState(halfCursor);
                WriteStretch(stretch, n);
            }
            if (naming.valid()) naming.get();
            if (next.error) std::rethrow_exception(next.error);
            current = std::move(next);
        }
    } catch (...) {
        // What the workers were given is done with before the run gives up,
        // and told, so that doneEnd says where the file stands.
        if (byParts) {
            turns.Stop();
            for (auto& worker : workers) worker->Await();
            tellWritten();
        }
        writeback_ = nullptr;
        stopHasher();
        throw;
    }
    writeback_ = nullptr;
    stopHasher();
    return true;
}

// The checkpoint lags a few windows behind the run: it moves to the end of
// windows whose writing was started a while ago, waits for their pages to
// reach the disk (which by then they mostly have), and keeps the recent
// windows named. Waiting for the window just written would make the
// program wait for the disk at every checkpoint.
void InPlaceRun::Checkpoint() {
    const std::int64_t from = entry_.checkpoint;
    FoldCheckpoint();
    LastCheckpoint(from, entry_);
}

void InPlaceRun::FoldCheckpoint() {
    const std::size_t folded = entry_.windows.size() - pacing_.windowsPerCheckpoint;
    entry_.checkpoint = entry_.windows[folded].start;
    checkpointState_ = windowStates_[folded];
    const auto n = static_cast<std::ptrdiff_t>(folded);
    entry_.windows.erase(entry_.windows.begin(), entry_.windows.begin() + n);
    windowStates_.erase(windowStates_.begin(), windowStates_.begin() + n);
}

void InPlaceRun::LastCheckpoint(std::int64_t from, const JournalEntry& folded) {
    // Without a journal nothing outlives the process, so there is nothing to
    // flush for; the state is only kept for undoing a failure.
    if (!record_) return;
    file_.WaitForWriteback(from, folded.checkpoint - from);
    // The journal entry is written anew (and flushed) only after the pages
    // below the checkpoint are on the disk, so the flush also makes those
    // lasting before the entry says they are.
    record_->Replace(folded);
}

void InPlaceRun::FoldAll(bool done) {
    if (record_ || done) file_.Sync();
    entry_.checkpoint = doneEnd_;
    entry_.windows.clear();
    windowStates_.clear();
    if (done) entry_.phase = JournalPhase::Done;
    checkpointState_.emplace(cursor_);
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
        if (!run.trailerWritten())
            run.WriteOwn(e.dataLength, e.trailer.data(), e.trailer.size(), when);
        // The size as the write left it (its note looked).
        if (run.expectedSize() != withTrailer) run.TruncateOwn(withTrailer, when);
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
        // The last change was the run's own and was just noted: a look now
        // would cover only the moment since.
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
