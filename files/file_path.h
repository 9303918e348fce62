#pragma once

#include <string>

namespace tw {

// A path in two parts, split at its last "/", byte for byte.
//
// The name after the last "/" (the whole path when it has none; empty when it
// ends in "/").
std::string FileNameOf(const std::string& path);
// Everything before that name, the "/" included (empty when there is none), so
// that FolderPrefixOf(p) + FileNameOf(p) == p.
std::string FolderPrefixOf(const std::string& path);
// The folder that holds the path: "." for a bare name, "/" for a name at the root.
std::string FolderOf(const std::string& path);

}  // namespace tw
