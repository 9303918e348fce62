#include "settings/settings_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "files/file_error.h"

namespace tw {

namespace {

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string HomeFromUserDatabase() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        IsAbsolute(found->pw_dir)) {
        return found->pw_dir;
    }
    return "/";
}

}  // namespace

std::string SettingsDirectory(const char* xdgConfigHome, const char* home) {
    std::string base;
    if (IsAbsolute(xdgConfigHome)) {
        base = xdgConfigHome;
    } else {
        base = (IsAbsolute(home) ? std::string(home) : HomeFromUserDatabase());
        if (base.empty() || base.back() != '/') base += '/';
        base += ".config";
    }
    if (base.back() != '/') base += '/';
    return base + "tarnwheel";
}

std::string SettingsDirectory() {
    return SettingsDirectory(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::string SettingsFilePath() {
    return SettingsDirectory() + "/" + kSettingsFileName;
}

std::string JournalDirectoryBeside(const std::string& settingsFilePath) {
    const std::size_t slash = settingsFilePath.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : settingsFilePath.substr(0, slash);
    return (folder.empty() ? std::string("/") : folder) + "/journal";
}

bool ReadSettingsFile(const std::string& path, SettingsRecord& record) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        throw FileError::FromErrno(path, "Cannot open file", errno);
    }

    auto bytes = record.ToBytes();
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int saved = errno;
            ::close(fd);
            throw FileError::FromErrno(path, "Cannot read file", saved);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    record = SettingsRecord::FromBytes(bytes);
    return true;
}

}  // namespace tw
