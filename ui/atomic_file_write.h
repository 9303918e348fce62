#pragma once

#include <string>
#include <string_view>

namespace tw {

// Replaces the file's content with the bytes so that it holds either its old
// content or the new one, never a part: the bytes go to a temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed over
// the target. An existing target keeps its permission bits (and, where this
// process may, its owner); a symbolic link keeps pointing at its file, whose
// content is replaced. Throws FileError, leaving the target untouched.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace tw
