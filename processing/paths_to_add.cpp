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

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" becomes the byte XX; a "%" not followed by two hex digits stays as it is.
std::string PercentDecoded(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0) {
            bytes.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

PathsToAdd ExpandPathsToAdd(const std::vector<std::string>& paths) {
    PathsToAdd result;
    for (const std::string& path : paths) {
        const bool nameable = !path.empty() && path.find('\0') == std::string::npos;
        switch (nameable ? KindOf(path) : PathKind::Other) {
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
        if (!path.empty() && path.find('\0') == std::string::npos &&
            KindOf(path) != PathKind::Other) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> LocalPathsFromUriList(std::string_view uriList) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < uriList.size()) {
        std::size_t end = uriList.find('\n', start);
        if (end == std::string_view::npos) end = uriList.size();
        std::string_view line = uriList.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (LowerAscii(line.substr(0, 5)) != "file:") continue;
        std::string_view rest = line.substr(5);
        if (rest.substr(0, 2) == "//") {
            rest.remove_prefix(2);
            const std::size_t slash = rest.find('/');
            if (slash == std::string_view::npos) continue;
            const std::string host = LowerAscii(rest.substr(0, slash));
            if (!host.empty() && host != "localhost") continue;
            rest.remove_prefix(slash);
        }
        // What follows the path ("?query", "#fragment") is no part of a file name.
        rest = rest.substr(0, rest.find_first_of("?#"));
        if (rest.empty() || rest.front() != '/') continue;
        std::string path = PercentDecoded(rest);
        // A "%00" would cut the name short wherever the system reads it, and
        // so name another file than the address does.
        if (path.find('\0') != std::string::npos) continue;
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace tw
