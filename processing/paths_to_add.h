#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw {

// What paths handed to the program from outside (dropped from a file manager,
// or named when the program starts) add to the selected list.
struct PathsToAdd {
    // Full paths, in the order the paths came; a folder's files in the order
    // the file list shows them.
    std::vector<std::string> files;
    // The paths, as given, that are neither a file nor a folder (missing ones,
    // devices, pipes): nothing is added for them.
    std::vector<std::string> refused;
};

// A regular file (or a symbolic link to one) stands for itself, hidden or not:
// it was named on purpose. A folder stands for the files that the file list
// shows for it under "*.*": its regular files, not hidden ones, not those of
// its subfolders. Relative paths are taken from the current directory.
PathsToAdd ExpandPathsToAdd(const std::vector<std::string>& paths);

// Whether any of the paths would add something or name a folder: what a drop
// target accepts.
bool AnyFileOrFolder(const std::vector<std::string>& paths);

// The local paths of a "text/uri-list", as file managers hand over dragged
// files: one "file:" address a line (CR LF or LF), "#" lines ignored, the host
// empty or "localhost". The percent-encoded bytes are decoded as they are, so
// a name that is not UTF-8 comes out as the file system spells it. Addresses
// of other schemes or hosts name nothing here and are left out.
std::vector<std::string> LocalPathsFromUriList(std::string_view uriList);

}  // namespace tw
