#include "files/file_path.h"

#include <filesystem>

namespace tw {

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string FolderPrefixOf(const std::string& path) {
    return path.substr(0, path.size() - FileNameOf(path).size());
}

std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

}  // namespace tw
