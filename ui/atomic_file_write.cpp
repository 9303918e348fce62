#include "ui/atomic_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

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

    std::string tmpl = folder + "/." + FileNameOf(target) + ".tw-save-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw FileError::FromErrno(path, "Cannot save file", errno);
    const std::string temp(name.data());

    bool closed = false;
    try {
        WriteAll(fd, bytes, path);
        mode_t mode = 0;
        if (existed) {
            mode = old.st_mode & 07777;
            // Keeping the owner needs privileges we usually lack; the file is
            // then ours, which is what a plain save by this user gives too.
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
                mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
            }
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd, mode) != 0) throw FileError::FromErrno(path, "Cannot save file", errno);
        if (::fsync(fd) != 0) throw FileError::FromErrno(path, "Cannot write file", errno);
        closed = true;
        if (::close(fd) != 0) throw FileError::FromErrno(path, "Cannot write file", errno);
    } catch (...) {
        if (!closed) ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }

    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        throw FileError::FromErrno(path, "Cannot save file", saved);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace tw
