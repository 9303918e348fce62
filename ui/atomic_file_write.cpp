#include "ui/atomic_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include "files/file_error.h"
#include "files/file_path.h"

namespace tw {

namespace {

// A symbolic link is saved through: its target file gets the new content.
std::string ResolveLinks(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) {
        throw FileError::FromErrno(path, "Cannot save file", errno);
    }
    return resolved;
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError::FromErrno(path, "Cannot write file", errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

// Closes fd, and reports a failed close, once.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void Close(const std::string& path) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw FileError::FromErrno(path, "Cannot write file", errno);
    }

  private:
    int fd_;
};

// ".NAME.tw-save-" and six random letters or digits, created new (never an
// existing file) with mode, from which the kernel takes the umask away: the
// process-wide umask is never touched, so other threads creating files at the
// same time get theirs. Returns -1 with errno set when it cannot be made.
int CreateTemporary(const std::string& folder, const std::string& name, mode_t mode,
                    std::string* temp) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(6, 'X');
        for (char& c : suffix) c = kLetters[pick(random)];
        *temp = folder + "/." + name + ".tw-save-" + suffix;
        const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Where no temporary file can stand beside the file (a folder this user may
// not write), or replacing the file would split its hard links, the file is
// rewritten where it is: the new bytes from its start, the rest cut off, then
// flushed. Not atomic, but what a plain save does, and the links stay one file.
void WriteInPlace(const std::string& target, std::string_view bytes, const std::string& path) {
    Descriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) throw FileError::FromErrno(path, "Cannot save file", errno);
    WriteAll(fd.get(), bytes, path);
    if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) {
        throw FileError::FromErrno(path, "Cannot write file", errno);
    }
    if (::fsync(fd.get()) != 0) throw FileError::FromErrno(path, "Cannot write file", errno);
    fd.Close(path);
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string target = ResolveLinks(path);
    const std::string folder = FolderOf(target);

    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) {
        throw FileError(path, "Cannot save file \"" + path + "\". It is not a regular file");
    }
    // A file the user may not write stays as it is, as it would with a plain
    // write; the folder allowing a rename is no licence to replace it.
    if (existed && ::access(target.c_str(), W_OK) != 0) {
        throw FileError::FromErrno(path, "Cannot save file", errno);
    }
    if (existed && old.st_nlink > 1) {
        WriteInPlace(target, bytes, path);
        return;
    }

    const mode_t mode = existed ? old.st_mode & 07777 : 0666;
    std::string temp;
    const int created = CreateTemporary(folder, FileNameOf(target), mode, &temp);
    if (created < 0) {
        const int reason = errno;
        if (existed && (reason == EACCES || reason == EPERM)) {
            WriteInPlace(target, bytes, path);
            return;
        }
        throw FileError::FromErrno(path, "Cannot save file", reason);
    }

    Descriptor fd(created);
    try {
        WriteAll(fd.get(), bytes, path);
        if (existed) {
            mode_t keep = mode;
            // Keeping the owner needs privileges we usually lack; the file is
            // then ours, which is what a plain save by this user gives too.
            if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
                keep &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
            }
            // The umask took bits from the new file that the old one had.
            if (::fchmod(fd.get(), keep) != 0) {
                throw FileError::FromErrno(path, "Cannot save file", errno);
            }
        }
        if (::fsync(fd.get()) != 0) throw FileError::FromErrno(path, "Cannot write file", errno);
        fd.Close(path);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }

    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        throw FileError::FromErrno(path, "Cannot save file", saved);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace tw
