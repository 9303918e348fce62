#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

struct stat;

namespace tw {

// For benchmarks only: from this call on, the process leaves out every flush
// to the disk (fsync, fdatasync, waits for writeback). Everything is still
// written in the same order, the journal included, so the program's work is
// what it always is, only not lasting across a power cut. Nothing in normal
// use calls it; the command line has an unlisted flag for the benchmarks.
void SkipSyncsForBenchmark();
// Whether the flushes are being left out.
bool SyncsSkippedForBenchmark();

// How a file is opened. Files to be processed are opened for reading and
// writing and locked exclusively; a file only read from (a key file) can make
// do with read access and a shared lock.
enum class FileAccess { ReadWrite, ReadOnly };

// One open regular file, closed when the object goes. Every failure is thrown
// as a FileError that names the file and carries the system's reason.
//
// Only regular files are opened: rewriting a device would destroy it and
// waiting on a FIFO would hang the program, so both are refused before any
// byte is read. Another process holding a lock on the file counts as the file
// being in use.
class PosixFile {
  public:
    static PosixFile Open(const std::string& path, FileAccess access = FileAccess::ReadWrite);
    // The same, with beforeLock told what fstat found of the file just
    // opened, before it is locked: a caller that may hold the file locked
    // itself can let go of it there.
    // lookedAt: what stat found at the path a moment ago, taken as the look
    // before opening instead of a new one.
    static PosixFile Open(const std::string& path, FileAccess access,
                          const std::function<void(const struct stat&)>& beforeLock,
                          const struct stat* lookedAt = nullptr);

    PosixFile(PosixFile&& other) noexcept;
    PosixFile& operator=(PosixFile&& other) noexcept;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;
    ~PosixFile();

    const std::string& path() const { return path_; }
    std::int64_t Size() const;
    // What fstat says of the open file.
    struct stat Stat() const;
    // The device and inode of the open file, as found when it was opened
    // (they cannot change while it is open).
    std::uint64_t device() const { return device_; }
    std::uint64_t inode() const { return inode_; }
    // When the file was made (seconds, nanoseconds), where the file system
    // keeps it. Asked once: it cannot change while the file is open.
    std::optional<std::pair<std::int64_t, std::int64_t>> BirthTime() const;

    // Reads up to count bytes at offset, retrying short reads, and returns how
    // many were read (fewer only at the end of the file).
    std::size_t ReadAt(std::int64_t offset, void* data, std::size_t count) const;

    // Writes all count bytes at offset or throws. written, when given, receives
    // how many bytes reached the file before a failure.
    void WriteAt(std::int64_t offset, const void* data, std::size_t count,
                 std::size_t* written = nullptr);

    void Truncate(std::int64_t length);
    void Sync();
    // Starts writing [offset, offset + length) to the disk without waiting,
    // so that a later Sync has less left to do. A hint: failures are ignored.
    void StartWriteback(std::int64_t offset, std::int64_t length);
    // Waits until [offset, offset + length) has been written to the disk
    // (starting what has not), without flushing the disk's own cache.
    void WaitForWriteback(std::int64_t offset, std::int64_t length);
    // Sets the modification time (and the access time to now).
    void SetModificationTime(std::int64_t seconds, std::int64_t nanoseconds);
    // Closes now and reports a failed close; the destructor closes silently.
    void Close();

  private:
    PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_ = -1;
    std::string path_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    mutable bool birthAsked_ = false;
    mutable std::optional<std::pair<std::int64_t, std::int64_t>> birth_;
};

// Why a path cannot be processed as a regular file, or empty when it can.
// Follows symbolic links; a missing path gives the system's reason.
std::string NotRegularFileReason(const std::string& path);

}  // namespace tw
