#include "files/file_path.h"

#include <filesystem>

namespace tw {

std::string FileNameOf(const std::string& path) {
    // A bare name is its own file name; a command line's operands mostly
    // are, thousands of them, and the general parse shows.
    if (path.find('/') == std::string::npos) return path;
    return std::filesystem::path(path).filename().string();
}

std::string FolderPrefixOf(const std::string& path) {
    return path.substr(0, path.size() - FileNameOf(path).size());
}

std::string FolderOf(const std::string& path) {
    if (path.find('/') == std::string::npos) return ".";
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

}  // namespace tw
