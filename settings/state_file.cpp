/*
 * Reads and replaces small files whole. A write goes to a temporary file beside the target, is
 * flushed, and takes the target's name only as the last step, so a failure before that leaves the
 * old file in place. A read separates a missing file, which returns false, from other failures,
 * which throw.
 */
#include "settings/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/file_error.h"
#include "files/file_path.h"
#include "files/write_all.h"

namespace tw {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Flushing the folder is a best effort: the new file is already in place, so a failure is not
    // reported.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void EnsurePrivateFolder(const std::string& folder) {
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return;
    const std::string parent = FolderOf(folder);
    // Parents are created first; the recursion stops at an existing folder, at "." or where a path
    // is its own parent.
    if (parent != folder && parent != ".") EnsurePrivateFolder(parent);
    // mkdir applies the umask, which can only take bits away from 0700.
    if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
        throw FileError::FromErrno(folder, "Cannot create folder", errno);
    }
}

void WriteStateFile(const std::string& path, std::string_view bytes) {
    const std::string folder = FolderOf(path);
    EnsurePrivateFolder(folder);

    // The temporary file must share the target's folder, because rename cannot move a file between
    // file systems.
    const std::string pattern = FolderPrefixOf(path) + "." + FileNameOf(path) + ".tw-XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    // mkstemp creates the file with mode 0600, so the bytes are never readable
    // by others, not even for a moment.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw FileError::FromErrno(path, "Cannot create file", errno);
    const std::string tempPath(temp.data());

    bool closed = false;
    try {
        if (::fchmod(fd, kPrivateFileMode) != 0) {
            throw FileError::FromErrno(path, "Cannot create file", errno);
        }
        WriteAll(fd, bytes, path);
        // The data is flushed before the rename, so that a crash cannot leave the new name on
        // unwritten content.
        if (::fsync(fd) != 0) throw FileError::FromErrno(path, "Cannot write file", errno);
        // Set before the call because a descriptor must not be closed twice, even when close
        // reports an error.
        closed = true;
        if (::close(fd) != 0) throw FileError::FromErrno(path, "Cannot write file", errno);
        if (::rename(tempPath.c_str(), path.c_str()) != 0) {
            throw FileError::FromErrno(path, "Cannot write file", errno);
        }
    } catch (...) {
        if (!closed) ::close(fd);
        ::unlink(tempPath.c_str());
        throw;
    }
    SyncFolder(folder);
}

bool ReadStateFile(const std::string& path, std::size_t limit, std::string& bytes) {
    int fd;
    do {
        // O_NONBLOCK keeps the open from hanging if the path names a FIFO without a writer.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A path through something that is not a folder names no file either.
        if (errno == ENOENT || errno == ENOTDIR) return false;
        throw FileError::FromErrno(path, "Cannot open file", errno);
    }
    std::string got(limit, '\0');
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::read(fd, got.data() + done, limit - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may overwrite errno, so the read error is saved first.
            const int saved = errno;
            ::close(fd);
            throw FileError::FromErrno(path, "Cannot read file", saved);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A file shorter than limit yields just the bytes it had, without zero padding.
    got.resize(done);
    bytes = std::move(got);
    return true;
}

}  // namespace tw
