#include "processing/secure_delete.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "cipher/progress_report.h"
#include "files/file_error.h"
#include "files/posix_file.h"

namespace tw {

namespace {

// Each pass writes whole blocks of 2049 bytes, one more block than the size
// holds 2048-byte units, so every byte and then some is covered.
constexpr std::int64_t kCountUnit = 2048;
constexpr std::size_t kPassBlock = 2049;

using PassBuffer = std::array<unsigned char, kPassBlock>;

FileError WithState(const FileError& e, const std::string& state) {
    return FileError(e.path(), std::string(e.what()) + ". " + state);
}

// Tells the desktop how far the passes have come, every few hundred
// kilobytes so that a large file shows its progress without slowing down.
struct PassProgress {
    ProgressReport& report;
    std::int64_t done = 0;

    void Advance(std::int64_t bytes) {
        done += bytes;
        if (done % (128 * static_cast<std::int64_t>(kPassBlock)) == 0) report.Done(done);
    }
};

void OverwritePass(const std::string& path, const PassBuffer& buffer, std::int64_t blocks,
                   PassProgress& progress) {
    PosixFile file = PosixFile::Open(path, FileAccess::ReadWrite);
    for (std::int64_t k = 0; k < blocks; ++k) {
        file.WriteAt(k * static_cast<std::int64_t>(kPassBlock), buffer.data(), buffer.size());
        progress.Advance(static_cast<std::int64_t>(kPassBlock));
    }
    file.Sync();
    file.Close();
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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
        throw FileError(path, "\"" + path +
                                  "\" is a symbolic link. It was not destroyed; destroy the file "
                                  "it points to by its own name.");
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
    PassBuffer first, second, third;
    first.fill(r);
    second.fill(static_cast<unsigned char>(255 - r));
    third.fill(0);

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
        PassProgress progress{report};
        int pass = 0;
        try {
            for (const PassBuffer* buffer : {&first, &second, &third}) {
                OverwritePass(path, *buffer, blocks, progress);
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
