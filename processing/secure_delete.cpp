#include "processing/secure_delete.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cipher/progress_report.h"
#include "files/file_error.h"
#include "files/file_path.h"
#include "files/posix_file.h"

namespace tw {

namespace {

// Each pass writes whole blocks of 2049 bytes, one more block than the size
// holds 2048-byte units, so every byte and then some is covered.
constexpr std::int64_t kCountUnit = 2048;
constexpr std::size_t kPassBlock = 2049;

// The blocks of a pass are all alike, so they go to the file many at a time:
// the same bytes as one write per block, without a million system calls for
// a large file.
constexpr std::size_t kBlocksPerWrite = 512;

FileError WithState(const FileError& e, const std::string& state) {
    return FileError(e.path(), std::string(e.what()) + ". " + state);
}

// Writes blocks 2049-byte blocks of one byte value from offset 0, flushes the
// file to disk and closes it; reports the bytes written after every write.
void OverwritePass(const std::string& path, std::vector<unsigned char>& buffer, unsigned char value,
                   std::int64_t blocks, std::int64_t& done, ProgressReport& report) {
    std::memset(buffer.data(), value, buffer.size());
    PosixFile file = PosixFile::Open(path, FileAccess::ReadWrite);
    std::int64_t offset = 0;
    for (std::int64_t left = blocks; left > 0;) {
        const std::int64_t now = std::min<std::int64_t>(left, kBlocksPerWrite);
        const auto bytes = static_cast<std::size_t>(now) * kPassBlock;
        file.WriteAt(offset, buffer.data(), bytes);
        offset += static_cast<std::int64_t>(bytes);
        left -= now;
        done += static_cast<std::int64_t>(bytes);
        report.Done(done);
    }
    file.Sync();
    file.Close();
}

// The attributes that forbid deleting (immutable, append only), where the
// file system keeps them.
bool HasUndeletableAttribute(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    int flags = 0;
    const bool got = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return got && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

}  // namespace

std::string SymbolicLinkRefusal(const std::string& path) {
    return "\"" + path +
           "\" is a symbolic link. It was not destroyed; destroy the file it points to by its "
           "own name.";
}

std::string WhyNotDeletable(const std::string& path, const struct stat& file) {
    const std::string folder = FolderOf(path);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return "its folder " + folder + " cannot be changed (" + std::strerror(errno) + ")";
    }
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) {
        return "its folder " + folder + " cannot be read (" + std::strerror(errno) + ")";
    }
    // In a sticky folder (such as /tmp) only the file's owner, the folder's
    // owner or a privileged user may delete a file.
    const uid_t me = ::geteuid();
    if ((dir.st_mode & S_ISVTX) != 0 && me != 0 && me != file.st_uid && me != dir.st_uid) {
        return "its folder " + folder + " is sticky and neither the file nor the folder is yours";
    }
    if (HasUndeletableAttribute(path)) return "it is marked immutable or append-only";
    if (HasUndeletableAttribute(folder)) {
        return "its folder " + folder + " is marked immutable or append-only";
    }
    return {};
}

void SecureDelete(Session& session, const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) throw FileError::FromErrno(path, "Cannot open file", errno);
    if (S_ISLNK(st.st_mode)) {
        throw FileError(path, SymbolicLinkRefusal(path));
    }
    // Overwriting a file that then cannot be deleted would leave it behind,
    // wrecked: look first.
    if (const std::string why = WhyNotDeletable(path, st); !why.empty()) {
        throw FileError(path, "\"" + path + "\" was not destroyed: it could not be deleted " +
                                  "afterwards, because " + why + ". Nothing was changed.");
    }

    const std::string_view notice = kSecureDeleteNotice;

    session.generator.SeedFromClock(*session.clock);
    const auto r = static_cast<unsigned char>(session.generator.Draw(256));
    // A random byte, its complement, then zeros.
    const unsigned char passes[] = {r, static_cast<unsigned char>(255 - r), 0};

    std::int64_t size;
    {
        PosixFile file = PosixFile::Open(path, FileAccess::ReadWrite);
        size = file.Size();
        file.Close();
    }
    const std::int64_t blocks = size / kCountUnit + 1;

    {
        // Finished when the block is left, whether the passes succeeded or not.
        ProgressReport report(session.progress, path,
                              3 * blocks * static_cast<std::int64_t>(kPassBlock));
        std::vector<unsigned char> buffer(
            static_cast<std::size_t>(std::min<std::int64_t>(blocks, kBlocksPerWrite)) * kPassBlock);
        std::int64_t done = 0;
        int pass = 0;
        try {
            for (const unsigned char value : passes) {
                OverwritePass(path, buffer, value, blocks, done, report);
                ++pass;
            }
            PosixFile file = PosixFile::Open(path, FileAccess::ReadWrite);
            file.WriteAt(0, notice.data(), notice.size());
            file.Sync();
            file.Close();
        } catch (const FileError& e) {
            throw WithState(e, pass == 0 ? "The file was not deleted; it may be partly overwritten."
                                         : "The file was not deleted; " + std::to_string(pass) +
                                               " of its 3 overwrite passes were completed.");
        }
    }

    if (::unlink(path.c_str()) != 0) {
        throw WithState(FileError::FromErrno(path, "Cannot delete file", errno),
                        "Its contents have been overwritten.");
    }
}

}  // namespace tw
