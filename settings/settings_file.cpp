/*
 * Works out where the per-user settings live and converts the settings record to and from the
 * bytes stored there. The path functions only build strings and create no folder; file access and
 * its errors are left to ReadStateFile and WriteStateFile.
 */
#include "settings/settings_file.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "files/file_path.h"
#include "settings/state_file.h"

namespace tw {

namespace {

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string HomeFromUserDatabase() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no suggested size, and 16384 bytes are used instead.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, so found must be tested as well.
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
    // The slash is added only when missing: "/cfg/" gives "/cfg/tarnwheel", and a home of "/"
    // gives "/.config/tarnwheel".
    if (base.back() != '/') base += '/';
    return base + "tarnwheel";
}

std::string SettingsDirectory() {
    return SettingsDirectory(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::string SettingsFilePath() {
    return SettingsDirectory() + "/" + kSettingsFileName;
}

std::string UserHomeDirectory() {
    const char* home = std::getenv("HOME");
    return IsAbsolute(home) ? std::string(home) : HomeFromUserDatabase();
}

std::string JournalDirectoryBeside(const std::string& settingsFilePath) {
    return FolderOf(settingsFilePath) + "/journal";
}

bool ReadSettingsFile(const std::string& path, SettingsRecord& record) {
    // Starting from the record's current bytes is what lets a short file keep the rest: with four
    // bytes stored, only engine to showEditor change.
    auto bytes = record.ToBytes();
    std::string stored;
    if (!ReadStateFile(path, bytes.size(), stored)) return false;
    for (std::size_t i = 0; i < stored.size(); ++i) bytes[i] = static_cast<std::uint8_t>(stored[i]);
    record = SettingsRecord::FromBytes(bytes);
    return true;
}

void WriteSettingsFile(const std::string& path, const SettingsRecord& record) {
    const auto bytes = record.ToBytes();
    WriteStateFile(path,
                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace tw
