#include "cipher/lasting_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

LastingBatch::~LastingBatch() {
    for (const FileSystem& fs : fileSystems_) {
        if (fs.fd >= 0) ::close(fs.fd);
    }
}

void LastingBatch::Add(const PosixFile& file, std::optional<JournalRecord> entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto device = static_cast<std::uint64_t>(file.Stat().st_dev);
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
        const std::string journalFolder = FolderOf(entry->path());
        if (std::find(journalFolders_.begin(), journalFolders_.end(), journalFolder) ==
            journalFolders_.end()) {
            journalFolders_.push_back(journalFolder);
        }
        // Thousands may wait; none needs its descriptor any more.
        entry->CloseFile();
        entries_.push_back(std::move(*entry));
    } else {
        ++unjournaled_;
    }
    if (WaitingLocked() >= kMaxWaiting) MakeLastingLocked();
}

std::size_t LastingBatch::waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return WaitingLocked();
}

bool LastingBatch::Holds(const std::string& entryPath) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&entryPath](const JournalRecord& r) { return r.path() == entryPath; });
}

void LastingBatch::MakeLasting() {
    std::lock_guard<std::mutex> lock(mutex_);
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
    // Every file is on the disk now; its entry can go. An entry whose removal
    // is lost in a crash names a finished file, which recovery finishes again
    // without changing it.
    for (JournalRecord& record : entries_) record.Remove();
    entries_.clear();
    unjournaled_ = 0;
    for (const std::string& folder : journalFolders_) {
        if (SyncsSkippedForBenchmark()) break;
        const int fd = OpenFolder(folder);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

}  // namespace tw
