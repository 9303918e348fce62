#include "cipher/lasting_batch.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>

#include "cipher/share_out.h"
#include "files/file_error.h"

namespace tw {

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

int OpenFolder(const std::string& folder) {
    int fd;
    do {
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

LastingBatch::LastingBatch() {
    // The files kept open grow the process's table of descriptors, and each
    // time it grows while other threads run, every thread opening a file
    // waits for all processors to pass a quiet point. Growing it once, here,
    // to what the batch may hold, saves those waits.
    const int any = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (any >= 0) {
        const int far = ::fcntl(any, F_DUPFD_CLOEXEC, static_cast<int>(MaxWaiting() + 64));
        if (far >= 0) ::close(far);
        ::close(any);
    }
}

LastingBatch::~LastingBatch() {
    // What still waits is kept in the journal (entries of the shared log
    // written out as files of their own) before the files are let go.
    for (WaitingShard& shard : waiting_.shards) {
        shard.entries.clear();
        shard.files.clear();
    }
    for (const FileSystem& fs : fileSystems_) {
        if (fs.fd >= 0) ::close(fs.fd);
    }
}

void LastingBatch::Add(PosixFile& file, std::optional<JournalRecord> entry) {
    // Thousands may wait; none needs its descriptor any more.
    if (entry) entry->CloseFile();
    const std::string journalFolder = entry ? FolderOf(entry->path()) : std::string();
    const std::uint64_t device = file.device();
    const std::uint64_t inode = file.inode();
    const bool held = entry && entry->shared();
    std::unique_lock<AdaptiveMutex> lock(mutex_);
    const bool known = std::any_of(fileSystems_.begin(), fileSystems_.end(),
                                   [device](const FileSystem& fs) { return fs.device == device; });
    if (!known) {
        // The folder stays open rather than the file: a second descriptor of
        // the file would keep its lock after the step lets go of it.
        const std::string folder = FolderOf(file.path());
        const int fd = OpenFolder(folder);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != device) {
            if (fd >= 0) ::close(fd);
            syncAll_ = true;
        } else {
            fileSystems_.push_back({device, fd, folder});
        }
    }
    if (entry) {
        WaitingShard& shard = waiting_.shards[inode % kWaitingShards];
        if (std::find(journalFolders_.begin(), journalFolders_.end(), journalFolder) ==
            journalFolders_.end()) {
            journalFolders_.push_back(journalFolder);
        }
        if (entry->shared()) {
            if (std::find(logs_.begin(), logs_.end(), entry->log()) == logs_.end()) {
                logs_.push_back(entry->log());
            }
            shard.files.push_back(std::move(file));
        }
        shard.entries.push_back(std::move(*entry));
        ++waiting_.entries;
    } else {
        ++waiting_.unjournaled;
    }
    const auto noteHeld = [this, device, inode] {
        HeldShard& shard = ShardOf(inode);
        std::lock_guard<AdaptiveMutex> shardLock(shard.mutex);
        if (shard.files.emplace(device, inode).second) ++heldCount_;
    };
    if (WaitingLocked() >= MaxWaiting()) {
        if (held) noteHeld();
        MakeLastingLocked();
        return;
    }
    lock.unlock();
    // Noted once the batch is let go, which the other threads want: a flush
    // that comes in between lets the file go before it is noted, and the note
    // left behind only makes a later lookup flush a batch for nothing.
    if (held) noteHeld();
}

std::size_t LastingBatch::MaxWaiting() {
    static const std::size_t limit = [] {
        struct rlimit files {};
        std::size_t open = 1024;
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
            open = static_cast<std::size_t>(files.rlim_cur);
        }
        return std::clamp<std::size_t>(open / 2, 64, 16384);
    }();
    return limit;
}

std::size_t LastingBatch::waiting() const {
    std::lock_guard<AdaptiveMutex> lock(mutex_);
    return WaitingLocked();
}

bool LastingBatch::Holds(const std::string& entryPath) const {
    std::lock_guard<AdaptiveMutex> lock(mutex_);
    return std::any_of(
        waiting_.shards.begin(), waiting_.shards.end(), [&entryPath](const WaitingShard& shard) {
            return std::any_of(
                shard.entries.begin(), shard.entries.end(),
                [&entryPath](const JournalRecord& r) { return r.path() == entryPath; });
        });
}

bool LastingBatch::HoldsFile(std::uint64_t device, std::uint64_t inode) const {
    if (heldCount_.load() == 0) return false;
    // Looked up without the batch held, which other threads want meanwhile.
    HeldShard& shard = ShardOf(inode);
    std::lock_guard<AdaptiveMutex> lock(shard.mutex);
    return shard.files.count({device, inode}) > 0;
}

void LastingBatch::MakeLasting() {
    std::lock_guard<AdaptiveMutex> lock(mutex_);
    MakeLastingLocked();
}

void LastingBatch::MakeLastingLocked() {
    if (WaitingLocked() == 0) return;
    if (!SyncsSkippedForBenchmark()) {
        if (syncAll_) ::sync();
        for (const FileSystem& fs : fileSystems_) {
            if (::syncfs(fs.fd) != 0) {
                throw FileError::FromErrno(fs.folder, "Cannot flush the files in", errno);
            }
        }
    }
    // Entries made from now on go to new segments of the shared log, so the
    // segments in use now can be deleted as their entries are dropped.
    for (const auto& log : logs_) log->Rotate();
    // Every file is on the disk now; its entry can go. An entry whose removal
    // is lost in a crash names a finished file, which recovery finishes again
    // without changing it. The shards hand on their entries side by side.
    std::array<std::vector<std::pair<const JournalLog*, JournalLog::Member>>, kWaitingShards>
        shared;
    std::array<std::exception_ptr, kWaitingShards> failed;
    ShareOut(waiting_.entries, [this, &shared, &failed](std::size_t first, std::size_t step) {
        for (std::size_t k = first; k < kWaitingShards; k += step) {
            try {
                shared[k].reserve(waiting_.shards[k].entries.size());
                for (JournalRecord& record : waiting_.shards[k].entries) {
                    if (record.shared()) {
                        shared[k].emplace_back(record.log().get(), record.LetGoShared());
                    } else {
                        record.Remove();
                    }
                }
            } catch (...) {
                failed[k] = std::current_exception();
            }
        }
    });
    for (const auto& log : logs_) {
        std::vector<JournalLog::Member> members;
        for (auto& part : shared) {
            for (auto& [owner, member] : part) {
                if (owner == log.get()) members.push_back(std::move(member));
            }
        }
        log->DropAll(members);
    }
    for (const std::exception_ptr& failure : failed) {
        if (failure) std::rethrow_exception(failure);
    }
    waiting_.unjournaled = 0;
    for (const auto& log : logs_) log->FlushDrops();
    for (const std::string& folder : journalFolders_) {
        if (SyncsSkippedForBenchmark()) break;
        const int fd = OpenFolder(folder);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    // The files are let go (their locks with them) only now.
    LetGoAllLocked();
}

void LastingBatch::LetGoAllLocked() {
    // Each close takes the kernel a few microseconds (the file's lock goes
    // with it), and each entry some memory to give back; a shard's files are
    // forgotten as held once they are closed.
    static_assert(kHeldShards % kWaitingShards == 0);
    ShareOut(waiting_.entries, [this](std::size_t first, std::size_t step) {
        for (std::size_t k = first; k < kWaitingShards; k += step) {
            WaitingShard gone;
            std::swap(gone, waiting_.shards[k]);
            gone.entries.clear();
            gone.files.clear();
            for (std::size_t h = k; h < kHeldShards; h += kWaitingShards) {
                std::lock_guard<AdaptiveMutex> held(held_[h].mutex);
                heldCount_ -= held_[h].files.size();
                held_[h].files.clear();
            }
        }
    });
    waiting_.entries = 0;
}

}  // namespace tw
