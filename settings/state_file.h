#pragma once

#include <string>
#include <string_view>

namespace tw {

// The program's two small state files (the settings file and the
// administrator record) live in a folder of the user's own. Both are private:
// the folder is made with mode 0700 and the files get mode 0600.

// Creates the folder, and any missing folder above it, with mode 0700. An
// existing folder is left as it is. Throws FileError.
void EnsurePrivateFolder(const std::string& folder);

// Replaces the file at path with bytes so that it holds either its old
// content or the new one, never a part (a temporary file in the same folder,
// flushed to disk, renamed over the target). The file gets mode 0600 and its
// folder is created when missing. Throws FileError, leaving the old file as
// it was.
void WriteStateFile(const std::string& path, std::string_view bytes);

// Reads at most limit bytes from the start of the file. Returns false when no
// file exists at path. Throws FileError when it exists but cannot be read.
bool ReadStateFile(const std::string& path, std::size_t limit, std::string& bytes);

}  // namespace tw
