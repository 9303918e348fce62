#include "cipher/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <utility>

#include "cipher/journal_files.h"
#include "files/file_error.h"
#include "files/posix_file.h"

namespace tw {

namespace {

constexpr const char* kEntrySuffix = ".twj";
constexpr const char* kScratchSuffix = ".new";
// An entry is a few kilobytes; anything far larger is not one of ours.
constexpr off_t kMaxEntryFile = 64 << 20;

FileError JournalError(const std::string& path, int errnum) {
    return journal_files::WriteError(path, errnum);
}

using journal_files::OpenRetrying;

void WriteFully(int fd, const std::string& bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw JournalError(path, n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
}

void SyncData(int fd, const std::string& path) {
    if (const int error = journal_files::FlushData(fd)) throw JournalError(path, error);
}

void SyncDirectory(const std::string& directory) {
    if (const int error = journal_files::FlushFolder(directory)) {
        throw JournalError(directory, error);
    }
}

std::optional<std::string> ReadEntryFile(const std::string& path, int* error) {
    const int fd = OpenRetrying(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        *error = errno;
        return std::nullopt;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxEntryFile) {
        *error = S_ISREG(st.st_mode) ? EFBIG : EINVAL;
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// The spare files are this process's own: their names carry its process id
// and a token of its own, so no other process takes one while it is being
// written. A process killed with spares leaves them behind, holding the old
// bytes of finished entries; the next journal opened on the folder deletes
// those of processes that are gone.
struct JournalSpares {
    static constexpr std::size_t kKept = 1024;

    explicit JournalSpares(std::string folder) : directory(std::move(folder)) {
        std::random_device device;
        token = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        pid = static_cast<long>(::getpid());
        DeleteLeftOvers();
    }
    JournalSpares(const JournalSpares&) = delete;
    JournalSpares& operator=(const JournalSpares&) = delete;
    ~JournalSpares() {
        for (const std::string& spare : ready) ::unlink(spare.c_str());
    }

    // A spare file to write a new entry into, or an empty name.
    std::string Take() {
        std::lock_guard<std::mutex> lock(mutex);
        if (ready.empty()) return {};
        std::string spare = std::move(ready.back());
        ready.pop_back();
        return spare;
    }

    // Takes an entry that is no longer needed as a spare: moved aside under a
    // name that is no entry's, where the next new entry overwrites it; the
    // spares are deleted when the journal is done with. Returns false when
    // that could not be done (the entry is then still where it was, or gone).
    bool Keep(const std::string& entryPath) {
        std::string spare;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (ready.size() >= kKept) return false;
            char name[64];
            std::snprintf(name, sizeof name, "/%s%ld-%016" PRIx64 "-%" PRIu64, kSparePrefix, pid,
                          token, next++);
            spare = directory + name;
        }
        if (::rename(entryPath.c_str(), spare.c_str()) != 0) return false;
        std::lock_guard<std::mutex> lock(mutex);
        ready.push_back(std::move(spare));
        return true;
    }

    // Spares whose process is no longer running (or that name none).
    void DeleteLeftOvers() const {
        DIR* dir = opendir(directory.c_str());
        if (dir == nullptr) return;
        std::vector<std::string> gone;
        const std::size_t prefix = std::strlen(kSparePrefix);
        while (const dirent* d = readdir(dir)) {
            const std::string name = d->d_name;
            if (name.compare(0, prefix, kSparePrefix) != 0) continue;
            char* end = nullptr;
            const long owner = std::strtol(name.c_str() + prefix, &end, 10);
            // A name of the older form carries a token where the process id
            // stands: it says no process.
            const bool named =
                end != nullptr && *end == '-' && std::strchr(end + 1, '-') != nullptr && owner > 0;
            const bool running =
                named && (::kill(static_cast<pid_t>(owner), 0) == 0 || errno == EPERM);
            if (!running) gone.push_back(directory + "/" + name);
        }
        closedir(dir);
        for (const std::string& path : gone) ::unlink(path.c_str());
    }

    static constexpr const char* kSparePrefix = ".spare-";

    std::string directory;
    long pid = 0;
    std::uint64_t token = 0;
    std::uint64_t next = 0;
    std::mutex mutex;
    std::vector<std::string> ready;
};

Journal::Journal(std::string directory)
    : directory_(std::move(directory)),
      spares_(std::make_shared<JournalSpares>(directory_)),
      log_(std::make_shared<JournalLog>(directory_, spares_->token)) {}

void Journal::SettleLog() const {
    log_->SettleLeftOvers([this](const JournalEntry& entry) {
        // A file with an entry of its own was taken up again after the
        // segment's process had flushed it: the entry in the segment is
        // stale.
        struct stat st {};
        if (lstat(EntryPath(entry.identity).c_str(), &st) == 0) return;
        EnsureDirectory();
        JournalRecord::Adopt(*this, entry);
    });
}

std::string Journal::EntryPath(const FileIdentity& file) const {
    const auto birth = static_cast<std::uint64_t>(file.birthSeconds) * 1000000000u +
                       static_cast<std::uint64_t>(file.birthNanoseconds);
    // Sixteen hex digits each, as "%016" PRIx64 writes them: asked for every
    // file of a batch, where the formatting of printf showed.
    std::string path;
    path.reserve(directory_.size() + 1 + 3 * 17 + std::strlen(kEntrySuffix));
    path += directory_;
    path += '/';
    const auto hex = [&path](std::uint64_t value) {
        static constexpr char kDigits[] = "0123456789abcdef";
        for (int shift = 60; shift >= 0; shift -= 4) path += kDigits[(value >> shift) & 0xFu];
    };
    hex(file.device);
    path += '-';
    hex(file.inode);
    path += '-';
    hex(birth);
    path += kEntrySuffix;
    return path;
}

void Journal::EnsureDirectory() const {
    struct stat st {};
    if (present_ && stat(directory_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    // Each missing level is made in turn, the user's own.
    for (std::size_t slash = 1; slash != std::string::npos;) {
        slash = directory_.find('/', slash + 1);
        const std::string level = directory_.substr(0, slash);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
            throw FileError::FromErrno(level, "Cannot create the journal folder", errno);
        }
    }
    if (stat(directory_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw FileError::FromErrno(directory_, "Cannot create the journal folder", ENOTDIR);
    }
    present_ = true;
}

std::vector<Journal::Listed> Journal::List() const {
    SettleLog();
    std::vector<Listed> listed;
    DIR* dir = opendir(directory_.c_str());
    if (dir == nullptr) {
        if (errno == ENOENT) return listed;
        throw FileError::FromErrno(directory_, "Cannot read the journal folder", errno);
    }
    std::vector<std::string> names;
    while (const dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name[0] != '.' && EndsWith(name, kEntrySuffix)) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        Listed item;
        item.entryPath = directory_ + "/" + name;
        int error = 0;
        if (const auto bytes = ReadEntryFile(item.entryPath, &error)) {
            item.entry = ParseJournalEntry(*bytes);
        } else if (error == ENOENT) {
            continue;  // finished while we looked
        }
        listed.push_back(std::move(item));
    }
    return listed;
}

std::optional<JournalEntry> Journal::Find(const FileIdentity& file, bool* damaged) const {
    if (damaged) *damaged = false;
    SettleLog();
    int error = 0;
    const auto bytes = ReadEntryFile(EntryPath(file), &error);
    if (!bytes) {
        if (damaged) *damaged = error != ENOENT && error != ENOTDIR;
        return std::nullopt;
    }
    auto entry = ParseJournalEntry(*bytes);
    if (!entry || !entry->identity.SameFileAs(file)) {
        if (damaged) *damaged = true;
        return std::nullopt;
    }
    return entry;
}

JournalRecord JournalRecord::Create(const Journal& journal, const JournalEntry& entry, bool shared,
                                    bool knownAbsent) {
    journal.EnsureDirectory();
    JournalRecord record(journal.directory(), journal.EntryPath(entry.identity), entry,
                         journal.spares_);
    struct stat st {};
    if (!knownAbsent && lstat(record.path_.c_str(), &st) == 0) {
        throw FileError(record.path_, "Cannot start the journal entry \"" + record.path_ +
                                          "\". One is there already.");
    }
    if (shared) {
        // As with a file of its own: flushed with the first window.
        record.log_ = journal.log_;
        record.member_ = journal.log_->Attach(SerializeJournalEntry(entry));
        record.flushPending_ = true;
        return record;
    }
    // The new entry and its name need flushing, but only before the first
    // byte of the file changes: the first window's flush does both. A crash
    // before then leaves no entry or one that names no window, and the file
    // as it was either way.
    record.WriteWhole(entry, /*later=*/true, /*fromSpare=*/true);
    return record;
}

JournalRecord JournalRecord::Adopt(const Journal& journal, const JournalEntry& entry) {
    JournalRecord record(journal.directory(), journal.EntryPath(entry.identity), entry,
                         journal.spares_);
    // Written anew as it was read: a record torn by the crash may end the
    // file, and windows appended after it would never be read back.
    record.WriteWhole(entry);
    return record;
}

JournalRecord::JournalRecord(JournalRecord&& other) noexcept
    : directory_(std::move(other.directory_)),
      path_(std::move(other.path_)),
      entry_(std::move(other.entry_)),
      fd_(std::exchange(other.fd_, -1)),
      flushPending_(other.flushPending_),
      spares_(std::move(other.spares_)),
      log_(std::move(other.log_)),
      member_(std::exchange(other.member_, std::nullopt)) {}

JournalRecord& JournalRecord::operator=(JournalRecord&& other) noexcept {
    if (this != &other) {
        if (member_) WriteOut();
        if (fd_ >= 0) ::close(fd_);
        directory_ = std::move(other.directory_);
        path_ = std::move(other.path_);
        entry_ = std::move(other.entry_);
        fd_ = std::exchange(other.fd_, -1);
        flushPending_ = other.flushPending_;
        spares_ = std::move(other.spares_);
        log_ = std::move(other.log_);
        member_ = std::exchange(other.member_, std::nullopt);
    }
    return *this;
}

JournalRecord::~JournalRecord() {
    if (member_) WriteOut();
    if (fd_ >= 0) ::close(fd_);
}

void JournalRecord::WriteOut() {
    try {
        WriteWhole(entry_);
        log_->Drop(*member_);
    } catch (const std::exception&) {
        // The entry stays in the shared log, which the next process to open
        // the journal settles once this one is gone.
    }
    member_.reset();
}

void JournalRecord::OpenForAppend() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = OpenRetrying(path_, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) throw JournalError(path_, errno);
}

// The whole entry goes to a scratch file that replaces the old one in one
// rename, so a crash leaves either the old entry or the new, never a mixture.
void JournalRecord::WriteWhole(const JournalEntry& entry, bool later, bool fromSpare) {
    const std::string bytes = SerializeJournalEntry(entry);

    // A spare is overwritten in place and cut to the new length, rather than
    // emptied first: its blocks stay where they are.
    std::string scratch = fromSpare && spares_ ? spares_->Take() : std::string();
    int fd = -1;
    if (!scratch.empty()) fd = OpenRetrying(scratch, O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool spare = fd >= 0;
    if (fd < 0) {
        scratch = path_ + kScratchSuffix;
        fd = OpenRetrying(scratch, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (fd < 0) throw JournalError(scratch, errno);
    try {
        WriteFully(fd, bytes, scratch);
        if (spare && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
            throw JournalError(scratch, errno);
        }
        // Later: the next flush of the renamed file (the same one) covers
        // these bytes too.
        if (!later) SyncData(fd, scratch);
    } catch (...) {
        ::close(fd);
        ::unlink(scratch.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(scratch.c_str(), path_.c_str()) != 0) {
        const int saved = errno;
        ::unlink(scratch.c_str());
        throw JournalError(path_, saved);
    }
    entry_ = entry;
    OpenForAppend();
    if (later) {
        flushPending_ = true;
    } else {
        SyncDirectory(directory_);
        flushPending_ = false;
    }
}

void JournalRecord::AppendWindow(const JournalWindow& window) {
    if (member_) {
        log_->Append(*member_, SerializeJournalWindow(window));
        log_->Flush(*member_);
        flushPending_ = false;
        entry_.windows.push_back(window);
        return;
    }
    WriteFully(fd_, SerializeJournalWindow(window), path_);
    SyncData(fd_, path_);
    if (flushPending_) {
        SyncDirectory(directory_);
        flushPending_ = false;
    }
    entry_.windows.push_back(window);
}

void JournalRecord::EnsureNamed() {
    if (!flushPending_) return;
    if (member_) {
        log_->Flush(*member_);
        flushPending_ = false;
        return;
    }
    SyncData(fd_, path_);
    SyncDirectory(directory_);
    flushPending_ = false;
}

void JournalRecord::Replace(const JournalEntry& entry) {
    if (member_) {
        log_->Replace(*member_, SerializeJournalEntry(entry));
        log_->Flush(*member_);
        flushPending_ = false;
        entry_ = entry;
        return;
    }
    WriteWhole(entry);
}

void JournalRecord::CloseFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

JournalLog::Member JournalRecord::LetGoShared() {
    JournalLog::Member member = std::move(*member_);
    member_.reset();
    return member;
}

void JournalRecord::Remove() {
    if (member_) {
        log_->Drop(*member_);
        member_.reset();
        return;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (spares_ && spares_->Keep(path_)) return;
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        throw FileError::FromErrno(path_, "Cannot remove the journal entry", errno);
    }
}

}  // namespace tw
