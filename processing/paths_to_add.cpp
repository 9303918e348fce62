#include "processing/paths_to_add.h"

#include <sys/stat.h>

#include <filesystem>

#include "processing/directory_listing.h"

namespace tw {
namespace {

enum class PathKind { File, Folder, Other };

PathKind KindOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return PathKind::Other;
    if (S_ISREG(info.st_mode)) return PathKind::File;
    if (S_ISDIR(info.st_mode)) return PathKind::Folder;
    return PathKind::Other;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The full path the selected list keeps. "." and ".." are folded away for a
// clean entry, but only when the folded path is still the same file: after a
// symbolic link to a folder, ".." leads somewhere else than the text says.
std::string FullPath(const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::path(CurrentDirectory()) / p;
    const std::string absolute = p.string();
    std::string normal = p.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return SameFile(normal, absolute) ? normal : absolute;
}

}  // namespace

PathsToAdd ExpandPathsToAdd(const std::vector<std::string>& paths) {
    PathsToAdd result;
    for (const std::string& path : paths) {
        switch (path.empty() ? PathKind::Other : KindOf(path)) {
            case PathKind::File:
                result.files.push_back(FullPath(path));
                break;
            case PathKind::Folder: {
                const std::string folder = FullPath(path);
                for (const std::string& name : ListFiles(folder, "*.*")) {
                    result.files.push_back(JoinPath(folder, name));
                }
                break;
            }
            case PathKind::Other:
                result.refused.push_back(path);
                break;
        }
    }
    return result;
}

bool AnyFileOrFolder(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (!path.empty() && KindOf(path) != PathKind::Other) return true;
    }
    return false;
}

}  // namespace tw
