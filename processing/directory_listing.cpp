/*
 * Reads directories and works on path strings for the file and folder lists. Both listings share
 * one scan, which joins each name to its directory, asks for its status and sorts what fits. The
 * path functions build on each other: the search for an existing directory first makes the path
 * absolute, which may need the current directory.
 */
#include "processing/directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "files/letter_case.h"
#include "processing/file_mask.h"

namespace tw {
namespace {

enum class EntryKind { File, Directory };

std::vector<std::string> ListEntries(const std::string& directory, EntryKind kind,
                                     const std::string& mask) {
    std::vector<std::string> names;
    // Closes the directory on every return; a failed open holds null, for which the closer is not
    // called.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
    if (!dir) return names;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        struct stat info {};
        // stat follows symbolic links, so a link counts as what it points to, and a dangling one
        // is skipped.
        if (stat(JoinPath(directory, name).c_str(), &info) != 0) continue;
        if (kind == EntryKind::Directory) {
            if (S_ISDIR(info.st_mode)) names.push_back(name);
        } else if (S_ISREG(info.st_mode) && MatchesFileMask(name, mask)) {
            names.push_back(name);
        }
    }
    // Names equal but for letter case keep a fixed order between them.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = CompareIgnoringCase(a, b);
        // "Readme" and "readme" compare equal at first, then byte order puts "Readme" first.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

}  // namespace

std::vector<std::string> ListFiles(const std::string& directory, const std::string& mask) {
    return ListEntries(directory, EntryKind::File, mask);
}

std::vector<std::string> ListSubdirectories(const std::string& directory) {
    return ListEntries(directory, EntryKind::Directory, "");
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string NormalDirectory(const std::string& path) {
    std::filesystem::path p(path.empty() ? "/" : path);
    if (p.is_relative()) p = std::filesystem::path(CurrentDirectory()) / p;
    // Normalizing works on the text alone and does not resolve links. It can leave a trailing
    // slash, which the loop strips, except from "/" itself.
    std::string normal = p.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

std::string NearestExistingDirectory(const std::string& path) {
    std::string dir = NormalDirectory(path);
    // The path is absolute, so taking parents must reach "/", which ends the loop unchecked.
    while (dir != "/" && !IsDirectory(dir)) {
        dir = std::filesystem::path(dir).parent_path().string();
    }
    return dir;
}

std::string CurrentDirectory() {
    std::error_code error;
    const auto cwd = std::filesystem::current_path(error);
    return error ? std::string("/") : cwd.string();
}

// Affects the whole process: relative paths given to NormalDirectory afterwards resolve against
// the new directory.
bool ChangeCurrentDirectory(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

}  // namespace tw
