#include "cipher/journal_log.h"

#include "cipher/fibers.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <shared_mutex>
#include <unordered_map>

#include "cipher/journal_files.h"
#include "files/file_error.h"
#include "files/posix_file.h"

namespace tw {

namespace {

constexpr char kMagic[8] = {'T', 'W', 'J', 'L', 'O', 'G', '1', '\n'};
constexpr const char* kSegmentSuffix = ".twl";
constexpr std::uint8_t kReplaceFrame = 1;
constexpr std::uint8_t kAppendFrame = 2;
constexpr std::uint8_t kDropFrame = 3;
// payload length, member, kind; the checksum follows the payload.
constexpr std::size_t kFrameLead = 4 + 4 + 1;
constexpr std::size_t kFrameTail = 8;
// A segment is rotated once it is this long, so a long batch never makes one
// huge file; one far larger is not ours.
constexpr std::int64_t kSegmentRotateAt = 4 << 20;
constexpr std::int64_t kFirstAllocation = 256 << 10;
// Frames wait in memory and go out together: with each flush, or once this
// many bytes wait. Threads writing frames one by one would queue on the
// segment's lock in the kernel instead.
constexpr std::size_t kWriteOutAt = 64 << 10;

constexpr off_t kMaxSegmentFile = 256 << 20;

FileError LogError(const std::string& path, int errnum) {
    return journal_files::WriteError(path, errnum);
}

using journal_files::OpenRetrying;

using journal_files::FlushData;
using journal_files::FlushFolder;

// Waiting for a count to change, and telling every waiter it did, without
// the spinning of the standard library's atomic waits: many threads may wait
// for one flush.
void WaitForChange(std::atomic<std::uint32_t>& count, std::uint32_t seen) {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    while (count.load() == seen) {
        ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&count), FUTEX_WAIT_PRIVATE, seen,
                  nullptr, nullptr, 0);
    }
}

void WakeAll(std::atomic<std::uint32_t>& count) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&count), FUTEX_WAKE_PRIVATE, INT_MAX,
              nullptr, nullptr, 0);
}

// Writes all of bytes at offset; 0, or the error.
int PutAt(int fd, const std::string& bytes, std::int64_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

void PutU32(std::string& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(v >> (8 * k)));
}

std::uint32_t GetU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t GetU64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = v << 8 | p[k];
    return v;
}

// A frame's checksum covers its lead (size, member and kind) and its bytes.
void SealFrame(std::string& frame) {
    frame.resize(frame.size() - kFrameTail);
    const std::uint64_t sum = XXH3_64bits(frame.data(), frame.size());
    for (int k = 0; k < 8; ++k) frame.push_back(static_cast<char>(sum >> (8 * k)));
}

std::string Frame(std::uint32_t id, std::uint8_t kind, const std::string& bytes) {
    std::string frame;
    frame.reserve(kFrameLead + bytes.size() + kFrameTail);
    PutU32(frame, static_cast<std::uint32_t>(bytes.size()));
    PutU32(frame, id);
    frame.push_back(static_cast<char>(kind));
    frame += bytes;
    frame.append(kFrameTail, '\0');
    SealFrame(frame);
    return frame;
}

// Puts the member's id into a frame made for another and seals it anew.
void SetFrameMember(std::string& frame, std::uint32_t id) {
    for (int k = 0; k < 4; ++k)
        frame[4 + static_cast<std::size_t>(k)] = static_cast<char>(id >> (8 * k));
    SealFrame(frame);
}

bool EndsWith(const std::string& s, const char* end) {
    const std::size_t n = std::strlen(end);
    return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

std::optional<std::string> ReadAll(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSegmentFile) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

struct JournalLog::Segment {
    std::string path;
    int fd = -1;
    std::uint32_t nextId = 0;
    std::size_t members = 0;     // attached and not yet dropped
    std::int64_t end = 0;        // written
    std::int64_t allocated = 0;  // written as zeros ahead of the frames
    std::int64_t flushed = 0;
    // What flushed and named were when a flush last ended, for the threads
    // that waited for it: they read these without taking the lock, and are
    // woken by a new count.
    std::atomic<std::int64_t> flushedSeen{0};
    std::atomic<bool> namedSeen{false};
    std::atomic<std::uint32_t> flushes{0};
    // Whether a flush is under way, for the same threads.
    std::atomic<bool> flushingSeen{false};
    // Frames given their place but not yet written: pending holds the bytes
    // from pendingAt to end.
    std::string pending;
    std::int64_t pendingAt = 0;
    // A buffer written out before, kept for pending to grow in: frames come
    // a few hundred bytes at a time, and a fresh string would be grown and
    // copied again and again under the lock.
    std::string spare;
    // Stretches of pending bytes are written outside the lock, side by side;
    // these are where those still being written begin.
    std::vector<std::int64_t> writing;
    // Threads writing or flushing the segment outside the lock: its
    // descriptor is closed only once none is left.
    int busy = 0;
    // Where a frame failed to be written: nothing from there on is relied on.
    std::int64_t brokenAt = INT64_MAX;
    int brokenError = 0;
    // Where each member's last frame ends, by id.
    std::vector<std::int64_t> lastEnd;
    bool named = false;  // its name in the folder is on the disk
    bool flushing = false;
    bool retired = false;  // no longer the current one
    bool deleted = false;
};

JournalLog::JournalLog(std::string journalDirectory, std::uint64_t token)
    : journalDirectory_(std::move(journalDirectory)),
      folder_(journalDirectory_ + "/logs"),
      token_(token) {}

JournalLog::~JournalLog() {
    for (const std::shared_ptr<Segment>& segment : segments_) {
        if (segment->members == 0 && !segment->deleted) {
            ::unlink(segment->path.c_str());
        } else if (!segment->pending.empty() && segment->brokenAt == INT64_MAX) {
            // The next journal settles what is left of it: its frames are
            // written out as they would have been with the next flush.
            PutAt(segment->fd, segment->pending, segment->pendingAt);
        }
        if (segment->fd >= 0) ::close(segment->fd);
    }
}

void JournalLog::EnsureFolderLocked() {
    if (folderReady_) return;
    if (::mkdir(folder_.c_str(), 0700) == 0) {
        // A new folder's name is in the journal folder: on the disk before
        // any segment in it is relied on.
        if (const int error = FlushFolder(journalDirectory_))
            throw LogError(journalDirectory_, error);
    } else if (errno != EEXIST) {
        throw FileError::FromErrno(folder_, "Cannot create the journal folder", errno);
    }
    folderReady_ = true;
}

std::shared_ptr<JournalLog::Segment> JournalLog::CurrentLocked() {
    if (current_ && current_->end >= kSegmentRotateAt) {
        current_->retired = true;
        DeleteIfDoneLocked(current_);
        current_.reset();
    }
    if (current_) return current_;
    EnsureFolderLocked();
    char name[96];
    // The process id of now: a forked child writes segments of its own.
    std::snprintf(name, sizeof name, "/%ld-%016" PRIx64 "-%" PRIu64 "%s",
                  static_cast<long>(::getpid()), token_, nextSegment_++, kSegmentSuffix);
    auto segment = std::make_shared<Segment>();
    segment->path = folder_ + name;
    segment->fd =
        OpenRetrying(segment->path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (segment->fd < 0) throw LogError(segment->path, errno);
    // Held for as long as this process has the segment: another process
    // that can take the lock knows the segment is left over.
    if (::flock(segment->fd, LOCK_EX | LOCK_NB) != 0 ||
        ::pwrite(segment->fd, kMagic, sizeof kMagic, 0) != static_cast<ssize_t>(sizeof kMagic)) {
        const int error = errno != 0 ? errno : EIO;
        ::close(segment->fd);
        ::unlink(segment->path.c_str());
        throw LogError(segment->path, error);
    }
    segment->end = static_cast<std::int64_t>(sizeof kMagic);
    segment->allocated = segment->end;
    segment->pendingAt = segment->end;
    segments_.push_back(segment);
    current_ = segment;
    return segment;
}

void JournalLog::AddLocked(Segment& segment, std::uint32_t id, const std::string& frames) {
    if (segment.brokenAt != INT64_MAX) throw LogError(segment.path, segment.brokenError);
    const std::int64_t needed = segment.end + static_cast<std::int64_t>(frames.size());
    if (needed > segment.allocated) {
        // The segment is written ahead as zeros, so that the frames after go
        // into blocks it has already: a flush then writes just those pages,
        // with no block to allocate, no size to record and no bitmap shared
        // with the files being worked on. A reader stops at the zeros. Every
        // frame given a place so far lies below them.
        std::int64_t grown = std::max<std::int64_t>(segment.allocated * 2, kFirstAllocation);
        while (grown < needed) grown *= 2;
        const std::string zeros(static_cast<std::size_t>(grown - segment.allocated), '\0');
        if (const int error = PutAt(segment.fd, zeros, segment.allocated)) {
            throw LogError(segment.path, error);
        }
        segment.allocated = grown;
    }
    segment.pending += frames;
    segment.end = needed;
    if (id >= segment.lastEnd.size()) segment.lastEnd.resize(id + 1, 0);
    segment.lastEnd[id] = needed;
}

std::int64_t JournalLog::TakePendingLocked(Segment& segment, std::string& bytes) {
    bytes.clear();
    bytes.swap(segment.pending);
    segment.pending.swap(segment.spare);
    segment.pending.clear();
    const std::int64_t at = segment.pendingAt;
    segment.pendingAt = segment.end;
    return at;
}

void JournalLog::WriteOutLocked(std::unique_lock<AdaptiveMutex>& lock, Segment& segment) {
    if (segment.pending.empty()) return;
    std::string bytes;
    const std::int64_t at = TakePendingLocked(segment, bytes);
    segment.writing.push_back(at);
    ++segment.busy;
    lock.unlock();
    const int error = PutAt(segment.fd, bytes, at);
    lock.lock();
    segment.writing.erase(std::find(segment.writing.begin(), segment.writing.end(), at));
    KeepSpareLocked(segment, bytes);
    IdleLocked(segment);
    if (error != 0 && !segment.deleted) BreakLocked(segment, at, error);
}

void JournalLog::KeepSpareLocked(Segment& segment, std::string& written) {
    if (written.capacity() > segment.spare.capacity()) {
        written.clear();
        segment.spare.swap(written);
    }
}

void JournalLog::IdleLocked(Segment& segment) {
    if (--segment.busy == 0 && segment.deleted && segment.fd >= 0) {
        ::close(segment.fd);
        segment.fd = -1;
    }
}

void JournalLog::BreakLocked(Segment& segment, std::int64_t at, int error) {
    // The frames after a torn one are never read, so the segment takes no
    // new member and no flush beyond it counts; its members fail instead,
    // and new ones go to a segment of their own.
    segment.brokenAt = std::min(segment.brokenAt, at);
    segment.brokenError = error;
    if (current_.get() == &segment) {
        current_->retired = true;
        current_.reset();
    }
    throw LogError(segment.path, error);
}

std::int64_t JournalLog::WrittenLocked(const Segment& segment) {
    std::int64_t written = segment.pending.empty() ? segment.end : segment.pendingAt;
    for (const std::int64_t at : segment.writing) written = std::min(written, at);
    return std::min(written, segment.brokenAt);
}

JournalLog::Member JournalLog::Attach(const std::string& bytes) {
    // Made before the lock is taken, for member 0, and given its member
    // under the lock: the threads of a batch attach one file after another.
    std::string frame = Frame(0, kReplaceFrame, bytes);
    std::unique_lock<AdaptiveMutex> lock(mutex_);
    std::shared_ptr<Segment> segment = CurrentLocked();
    const std::uint32_t id = segment->nextId;
    if (id != 0) SetFrameMember(frame, id);
    AddLocked(*segment, id, frame);
    ++segment->nextId;
    ++segment->members;
    if (segment->pending.size() >= kWriteOutAt) WriteOutLocked(lock, *segment);
    return {segment, id};
}

void JournalLog::Append(const Member& member, const std::string& bytes) {
    Put(member, kAppendFrame, bytes);
}

void JournalLog::Replace(const Member& member, const std::string& bytes) {
    Put(member, kReplaceFrame, bytes);
}

void JournalLog::Put(const Member& member, std::uint8_t kind, const std::string& bytes) {
    const std::string frame = Frame(member.id, kind, bytes);
    std::unique_lock<AdaptiveMutex> lock(mutex_);
    Segment& segment = *member.segment;
    AddLocked(segment, member.id, frame);
    if (segment.pending.size() >= kWriteOutAt) WriteOutLocked(lock, segment);
}

void JournalLog::Flush(const Member& member) {
    // Files in hand beside this one on the same thread add their frames
    // first, so that the flush covers theirs too.
    LetOtherFibersRun();
    std::unique_lock<AdaptiveMutex> lock(mutex_);
    const Segment& segment = *member.segment;
    const std::int64_t wanted =
        member.id < segment.lastEnd.size() ? segment.lastEnd[member.id] : segment.end;
    FlushLocked(lock, *member.segment, wanted);
}

void JournalLog::FlushLocked(std::unique_lock<AdaptiveMutex>& lock, Segment& segment,
                             std::int64_t wanted) {
    while (segment.flushed < wanted || !segment.named) {
        // Deleted meanwhile: every member in it was dropped.
        if (segment.deleted) return;
        if (segment.brokenAt < wanted) throw LogError(segment.path, segment.brokenError);
        if (segment.flushing) {
            // Woken with the others at the flush's end, a thread whose frames
            // it covered goes on without queueing for the lock, and returns
            // without it. One whose frames came too late for it finds the
            // next flush begun, which covers them, and waits for that one
            // too; only when none is under way does it take the lock.
            const auto covered = [&] {
                return segment.flushedSeen.load() >= wanted && segment.namedSeen.load();
            };
            std::uint32_t seen = segment.flushes.load();
            lock.unlock();
            for (;;) {
                WaitForChange(segment.flushes, seen);
                if (covered()) return;
                seen = segment.flushes.load();
                if (!segment.flushingSeen.load()) break;
                if (covered()) return;
            }
            lock.lock();
            continue;
        }
        // This thread flushes for every thread waiting: all that is given a
        // place by now goes with it, and what comes meanwhile goes with the
        // next flush. A stretch still being written by another thread ends
        // what this flush covers, so the segment is whole up to there.
        segment.flushing = true;
        segment.flushingSeen.store(true);
        std::string bytes;
        const std::int64_t at = TakePendingLocked(segment, bytes);
        const std::int64_t target = WrittenLocked(segment);
        if (!bytes.empty()) segment.writing.push_back(at);
        const bool naming = !segment.named;
        ++segment.busy;
        lock.unlock();
        int error = bytes.empty() ? 0 : PutAt(segment.fd, bytes, at);
        const bool written = error == 0;
        if (error == 0) error = FlushData(segment.fd);
        if (error == 0 && naming) error = FlushFolder(folder_);
        lock.lock();
        if (!bytes.empty()) {
            segment.writing.erase(std::find(segment.writing.begin(), segment.writing.end(), at));
        }
        KeepSpareLocked(segment, bytes);
        IdleLocked(segment);
        segment.flushing = false;
        segment.flushingSeen.store(false);
        if (error == 0) {
            segment.flushed = std::max(segment.flushed, target);
            if (naming) segment.named = true;
            segment.flushedSeen.store(segment.flushed);
            segment.namedSeen.store(segment.named);
        }
        segment.flushes.fetch_add(1);
        WakeAll(segment.flushes);
        if (error != 0 && segment.deleted) return;
        if (!written) BreakLocked(segment, at, error);
        if (error != 0) throw LogError(segment.path, error);
    }
}

void JournalLog::Drop(const Member& member) {
    DropAll({member});
}

void JournalLog::DropAll(const std::vector<Member>& members) {
    std::lock_guard<AdaptiveMutex> lock(mutex_);
    std::map<Segment*, std::pair<std::shared_ptr<Segment>, std::vector<std::uint32_t>>> bySegment;
    for (const Member& m : members) {
        auto& slot = bySegment[m.segment.get()];
        slot.first = m.segment;
        slot.second.push_back(m.id);
    }
    for (auto& [raw, slot] : bySegment) {
        Segment& segment = *slot.first;
        const std::size_t count = std::min(segment.members, slot.second.size());
        segment.members -= count;
        if (segment.retired && segment.members == 0) {
            DeleteIfDoneLocked(slot.first);
            continue;
        }
        if (segment.deleted) continue;
        if (segment.brokenAt != INT64_MAX) continue;  // its members are read no further
        std::string frames;
        for (const std::uint32_t id : slot.second) frames += Frame(id, kDropFrame, {});
        // Written with the next flush (FlushDrops) or the frames after.
        AddLocked(segment, slot.second.front(), frames);
    }
}

void JournalLog::DeleteIfDoneLocked(const std::shared_ptr<Segment>& segment) {
    if (!segment->retired || segment->members > 0 || segment->deleted) return;
    // Unlinked while still locked, so no other process settles it meanwhile.
    // Its frames still waiting are of no use now; a thread still writing or
    // flushing it closes it when done.
    ::unlink(segment->path.c_str());
    segment->pending.clear();
    if (segment->busy == 0) {
        ::close(segment->fd);
        segment->fd = -1;
    }
    segment->deleted = true;
    segments_.erase(std::remove(segments_.begin(), segments_.end(), segment), segments_.end());
}

void JournalLog::Rotate() {
    std::lock_guard<AdaptiveMutex> lock(mutex_);
    if (!current_) return;
    current_->retired = true;
    DeleteIfDoneLocked(current_);
    current_.reset();
}

void JournalLog::FlushDrops() {
    // Taken first: the list changes while a flush lets go of the lock.
    std::vector<std::shared_ptr<Segment>> open;
    std::unique_lock<AdaptiveMutex> lock(mutex_);
    const bool any = folderReady_;
    for (const std::shared_ptr<Segment>& segment : segments_) {
        if (segment->end > segment->flushed) open.push_back(segment);
    }
    for (const std::shared_ptr<Segment>& segment : open) {
        if (!lock.owns_lock()) lock.lock();
        FlushLocked(lock, *segment, segment->end);
    }
    if (lock.owns_lock()) lock.unlock();
    if (any) {
        if (const int error = FlushFolder(folder_)) throw LogError(folder_, error);
    }
}

std::string JournalLog::NameOf(const Member& member) const {
    return member.segment->path + "#" + std::to_string(member.id);
}

std::vector<JournalEntry> JournalLog::EntriesIn(const std::string& bytes) {
    std::vector<JournalEntry> entries;
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        return entries;
    }
    std::vector<std::uint32_t> order;
    std::unordered_map<std::uint32_t, std::string> members;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = sizeof kMagic;
    while (bytes.size() - at >= kFrameLead + kFrameTail) {
        const std::uint32_t length = GetU32(p + at);
        if (length > bytes.size() - at - kFrameLead - kFrameTail) break;
        const std::size_t body = kFrameLead + length;
        if (XXH3_64bits(p + at, body) != GetU64(p + at + body)) break;
        const std::uint32_t id = GetU32(p + at + 4);
        const std::uint8_t kind = p[at + 8];
        const std::string payload(bytes.data() + at + kFrameLead, length);
        at += body + kFrameTail;
        auto found = members.find(id);
        if (kind == kReplaceFrame) {
            if (found == members.end()) order.push_back(id);
            members[id] = payload;
        } else if (kind == kAppendFrame && found != members.end()) {
            found->second += payload;
        } else if (kind == kDropFrame && found != members.end()) {
            members.erase(found);
        }
    }
    for (const std::uint32_t id : order) {
        const auto found = members.find(id);
        if (found == members.end()) continue;
        if (auto entry = ParseJournalEntry(found->second)) entries.push_back(std::move(*entry));
        members.erase(found);  // an id met again after a drop is listed once
    }
    return entries;
}

void JournalLog::SettleLeftOvers(const std::function<void(const JournalEntry&)>& writeOut) {
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0) return;  // no segment was ever written here
    const std::vector<std::int64_t> look = {
        static_cast<std::int64_t>(st.st_ino), static_cast<std::int64_t>(st.st_mtim.tv_sec),
        static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
        static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
    // Segments of other running processes may be left over at any moment;
    // only then is the folder looked at each time. Threads side by side
    // mostly find it as it was, and only read what was noted.
    {
        std::shared_lock<std::shared_mutex> reading(settleMutex_);
        if (settledLook_ == look && !othersSeen_) return;
    }
    std::unique_lock<std::shared_mutex> lock(settleMutex_);
    if (settledLook_ == look && !othersSeen_) return;

    DIR* dir = opendir(folder_.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> own;
    {
        std::lock_guard<AdaptiveMutex> segmentsLock(mutex_);
        for (const auto& segment : segments_) own.push_back(segment->path);
    }
    std::vector<std::string> names;
    while (const dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name[0] == '.' || !EndsWith(name, kSegmentSuffix)) continue;
        if (std::find(own.begin(), own.end(), folder_ + "/" + name) != own.end()) continue;
        names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());

    bool others = false;
    for (const std::string& name : names) {
        const std::string path = folder_ + "/" + name;
        const int fd = OpenRetrying(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            others = true;  // its process is still at work
            ::close(fd);
            continue;
        }
        // Another process may have settled it while we waited for the lock.
        struct stat now {};
        if (fstat(fd, &now) != 0 || now.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        const auto bytes = ReadAll(fd);
        try {
            if (bytes) {
                for (const JournalEntry& entry : EntriesIn(*bytes)) writeOut(entry);
            }
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::unlink(path.c_str());
        ::close(fd);
        if (const int error = FlushFolder(folder_)) throw LogError(folder_, error);
    }
    othersSeen_ = others;
    // As it was before it was read: a segment made since is looked at next
    // time, and so, harmlessly, is the folder after our own changes.
    settledLook_ = look;
}

}  // namespace tw
