#pragma once

#include <string>
#include <vector>

namespace tw::cli {

// One path a file command goes through, in the order it comes to it.
struct ListedPath {
    enum class Kind {
        File,     // to be taken in hand; the command looks at what it is
        LeftOut,  // found inside a folder and passed over as the walk's rules say
        Failed,   // a folder that could not be read: its files are not there
    };
    std::string path;
    Kind kind = Kind::File;
    std::string why;  // LeftOut and Failed: the reason, for the user
};

// A file that a walk must never hand over, with the reason it tells.
struct WalkExclusion {
    std::string path;  // any name of the file: it is known by device and inode
    std::string why;   // "the key file"
};

// The paths the operands stand for. Without recursive each operand stands for
// itself. With it, an operand that is a folder (not a symbolic link to one)
// stands for the regular files in it and in its subfolders, hidden ones too,
// each folder's entries in the file list's order (letter case ignored) and a
// subfolder's files where the subfolder comes. Inside folders, symbolic links
// are never followed and everything but regular files and folders is left
// out, as are the excluded files under any of their names. An operand that
// is a symbolic link to a folder is left as it is, for the command to pass
// over. A file reached twice (named, and found in a folder named too) is
// listed once, where it comes first.
std::vector<ListedPath> ListOperands(const std::vector<std::string>& operands, bool recursive,
                                     const std::vector<WalkExclusion>& exclusions = {});

}  // namespace tw::cli
