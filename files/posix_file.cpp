/*
 * Opens regular files, locks them and does positioned input and output on the descriptor. Open
 * looks at the path, opens it, looks again through the descriptor, records device and inode and
 * then takes the lock, so callers receive an object that has passed all these steps. Reads and
 * writes carry their own offsets, so the descriptor's file position plays no part. One flag,
 * shared by the whole process, turns the flushing methods into no-ops.
 */
#include "files/posix_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "files/file_error.h"
#include "files/file_status.h"

namespace tw {

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string NotRegularReason(mode_t mode) {
    return std::string("It is ") + KindOf(mode) + ", and only regular files are processed.";
}

FileError NotRegular(const std::string& path, mode_t mode) {
    return FileError(path, "Cannot process \"" + path + "\". " + NotRegularReason(mode));
}

// Permission denied, operation not permitted (an immutable file, for instance) or a read-only file
// system. Other errors keep the plain "Cannot open file" message.
bool IsWriteRefusal(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Only the commands that rewrite a file open it for writing; viewing it does
// not, so a file that can be viewed may still be refused here.
FileError NotWritable(const std::string& path, int error) {
    return FileError(path, "Cannot open file \"" + path + "\" for writing. " +
                               std::strerror(error) +
                               ". Encrypting, decrypting and destroying rewrite a file in place, "
                               "so it must be writable.");
}

// Relaxed order is enough for this flag: no other data is published through it, and threads need
// only see a whole value.
std::atomic<bool> syncsSkipped{false};

}  // namespace

void SkipSyncsForBenchmark() {
    syncsSkipped.store(true, std::memory_order_relaxed);
}

bool SyncsSkippedForBenchmark() {
    return syncsSkipped.load(std::memory_order_relaxed);
}

std::string NotRegularFileReason(const std::string& path) {
    const FileStatus status = StatusOf(path);
    if (!status.IsThere()) return std::strerror(status.error);
    if (status.IsRegular()) return {};
    return NotRegularReason(static_cast<mode_t>(status.mode));
}

PosixFile PosixFile::Open(const std::string& path, FileAccess access) {
    // The empty function tests false, so no callback runs before the lock.
    return Open(path, access, {});
}

PosixFile PosixFile::Open(const std::string& path, FileAccess access,
                          const std::function<void(const struct stat&)>& beforeLock,
                          const struct stat* lookedAt) {
    // Look before opening: opening some devices has effects of its own.
    struct stat before {};
    // A look handed in saves a stat call. It may be out of date by now, which is why the fstat
    // after opening checks the type again.
    if (lookedAt) {
        before = *lookedAt;
    } else if (stat(path.c_str(), &before) != 0) {
        throw FileError::FromErrno(path, "Cannot open file", errno);
    }
    if (!S_ISREG(before.st_mode)) throw NotRegular(path, before.st_mode);

    // O_NONBLOCK so that a FIFO swapped in after the check cannot hang us.
    const int flags =
        (access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Kept at once, since the calls that build the message may overwrite errno.
        const int error = errno;
        if (access == FileAccess::ReadWrite && IsWriteRefusal(error))
            throw NotWritable(path, error);
        throw FileError::FromErrno(path, "Cannot open file", error);
    }
    // From here the object owns fd, so a throw further down closes it.
    PosixFile file(fd, path);

    struct stat after {};
    // The path may lead to a different file than at the first look; only the descriptor tells what
    // was really opened. Device and inode are therefore taken from this answer.
    if (fstat(fd, &after) != 0) throw FileError::FromErrno(path, "Cannot open file", errno);
    if (!S_ISREG(after.st_mode)) throw NotRegular(path, after.st_mode);
    file.device_ = static_cast<std::uint64_t>(after.st_dev);
    file.inode_ = static_cast<std::uint64_t>(after.st_ino);
    // Of the flags F_SETFL sets, only O_NONBLOCK was asked for: clearing
    // them all clears it.
    fcntl(fd, F_SETFL, 0);
    // flock locks belong to an open file description, not to the process, so a lock this process
    // holds through another open of the same file would conflict below. The callback runs while
    // the new descriptor is still unlocked, in time to release it.
    if (beforeLock) beforeLock(after);

    // LOCK_NB makes a conflicting lock fail at once with EWOULDBLOCK instead of waiting. Shared
    // locks get along with each other; an exclusive one conflicts with both sorts.
    const int lock = (access == FileAccess::ReadWrite ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int rc;
    do {
        rc = flock(fd, lock);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno == EWOULDBLOCK) {
            throw FileError(path,
                            "Cannot open file \"" + path + "\". It is in use by another program.");
        }
        // A file system without locks (some network mounts) cannot tell us
        // the file is in use; that is no reason to refuse it.
        if (errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL) {
            throw FileError::FromErrno(path, "Cannot lock file", errno);
        }
    }
    return file;
}

PosixFile::PosixFile(PosixFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      device_(other.device_),
      inode_(other.inode_),
      birthAsked_(other.birthAsked_),
      birth_(other.birth_) {}

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept {
    // Without this test, assigning an object to itself would close the descriptor it is to keep.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        device_ = other.device_;
        inode_ = other.inode_;
        birthAsked_ = other.birthAsked_;
        birth_ = other.birth_;
    }
    return *this;
}

PosixFile::~PosixFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Asks the system on each call, so the result follows writes and truncation.
std::int64_t PosixFile::Size() const {
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        throw FileError::FromErrno(path_, "Cannot read the size of file", errno);
    return static_cast<std::int64_t>(st.st_size);
}

struct stat PosixFile::Stat() const {
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        throw FileError::FromErrno(path_, "Cannot read the state of file", errno);
    return st;
}

std::optional<std::pair<std::int64_t, std::int64_t>> PosixFile::BirthTime() const {
    if (birthAsked_) return birth_;
    struct statx sx {};
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself. A failed call is not
    // remembered, so the next BirthTime tries again.
    if (::statx(fd_, "", AT_EMPTY_PATH, STATX_BTIME, &sx) != 0) return std::nullopt;
    birthAsked_ = true;
    // statx can succeed without knowing the birth time; the returned mask tells. That empty answer
    // is remembered as well.
    if ((sx.stx_mask & STATX_BTIME) != 0) {
        birth_.emplace(static_cast<std::int64_t>(sx.stx_btime.tv_sec),
                       static_cast<std::int64_t>(sx.stx_btime.tv_nsec));
    }
    return birth_;
}

void PosixFile::StartWriteback(std::int64_t offset, std::int64_t length) {
    if (SyncsSkippedForBenchmark()) return;
    ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE);
}

void PosixFile::WaitForWriteback(std::int64_t offset, std::int64_t length) {
    // To sync_file_range a length of 0 means everything up to the end of the file, so an empty
    // range has to return here.
    if (length <= 0 || SyncsSkippedForBenchmark()) return;
    int rc;
    do {
        // The three flags together wait for pages already being written, start the remaining dirty
        // ones and wait for those too.
        rc = ::sync_file_range(
            fd_, static_cast<off_t>(offset), static_cast<off_t>(length),
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    } while (rc != 0 && errno == EINTR);
    // A file system that cannot say (ESPIPE, EINVAL) gets a whole flush.
    if (rc != 0 && (errno == ESPIPE || errno == EINVAL || errno == ENOSYS)) {
        Sync();
        return;
    }
    if (rc != 0) throw FileError::FromErrno(path_, "Cannot write file", errno);
}

void PosixFile::SetModificationTime(std::int64_t seconds, std::int64_t nanoseconds) {
    struct timespec times[2]{};
    // UTIME_NOW makes the system take the current time and ignore tv_sec.
    times[0].tv_nsec = UTIME_NOW;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(nanoseconds);
    if (::futimens(fd_, times) != 0) {
        throw FileError::FromErrno(path_, "Cannot set the modification time of file", errno);
    }
}

std::size_t PosixFile::ReadAt(std::int64_t offset, void* data, std::size_t count) const {
    auto* bytes = static_cast<unsigned char*>(data);
    std::size_t done = 0;
    while (done < count) {
        // A read may bring less than asked: with count 10 and 6 bytes read, the next round asks
        // for 4 bytes at offset + 6.
        const ssize_t n = ::pread(fd_, bytes + done, count - done,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError::FromErrno(path_, "Cannot read file", errno);
        }
        if (n == 0) break;  // end of file
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void PosixFile::WriteAt(std::int64_t offset, const void* data, std::size_t count,
                        std::size_t* written) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    // Cleared first, so that the count is right even when the very first pwrite fails.
    if (written) *written = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, bytes + done, count - done,
                                   static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError::FromErrno(path_, "Cannot write file", errno);
        }
        // A return of 0 is no error to the system and sets no errno. EIO stands in for the reason,
        // and throwing keeps the loop from running forever without progress.
        if (n == 0) throw FileError::FromErrno(path_, "Cannot write file", EIO);
        done += static_cast<std::size_t>(n);
        // Brought up to date after each part: if 6 of 10 bytes are written and the next call
        // fails, the caller finds 6 here.
        if (written) *written = done;
    }
}

void PosixFile::Truncate(std::int64_t length) {
    int rc;
    do {
        // A length beyond the present end extends the file with zero bytes.
        rc = ::ftruncate(fd_, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) throw FileError::FromErrno(path_, "Cannot truncate file", errno);
}

void PosixFile::Sync() {
    if (SyncsSkippedForBenchmark()) return;
    int rc;
    do {
        // fsync covers the file's data and metadata, but not the folder entry that names it.
        rc = ::fsync(fd_);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) throw FileError::FromErrno(path_, "Cannot flush file", errno);
}

void PosixFile::Close() {
    if (fd_ < 0) return;
    // Given up before closing, so that after a throw the destructor does not close the same number
    // again, which another open may have received by then. A second Close finds -1 and returns.
    const int fd = std::exchange(fd_, -1);
    // Linux releases the descriptor even when close reports an error, so no retry.
    if (::close(fd) != 0 && errno != EINTR) {
        throw FileError::FromErrno(path_, "Cannot close file", errno);
    }
}

}  // namespace tw
