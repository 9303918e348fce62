#pragma once

#include <string>
#include <string_view>

namespace tw {

// Replaces the file's content with the bytes so that it holds either its old
// content or the new one, never a part: the bytes go to a temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed over
// the target. An existing target keeps its permission bits (and, where this
// process may, its owner); a new one gets 0666 less the umask; a symbolic link
// keeps pointing at its file, whose content is replaced. Throws FileError,
// leaving the target untouched.
//
// A file with more than one hard link, or in a folder where this user may not
// create the temporary file, is rewritten in place instead (truncated to the
// new bytes and flushed), so that its links stay one file and a file the user
// may write can always be saved.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace tw
