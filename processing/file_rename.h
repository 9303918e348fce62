#pragma once

#include <string>

#include "session/session.h"

namespace tw {

// Renames from to to, but never over an existing file: on this file system a
// plain rename would silently destroy the other file (for example when
// lower-casing "Report.TXT" next to an existing "report.txt"). A name that does
// not change counts as renamed. On failure returns false with errno set to the
// reason (EEXIST when the new name is taken).
bool RenameNoReplace(const std::string& from, const std::string& to);

struct RenameResult {
    std::string newFullName;
    bool succeeded = false;
    // Why the rename failed (an errno value, EEXIST when the name is taken); 0 on success.
    int error = 0;
};

// The full name RenameProcessedFile gives context.currentFile, without renaming
// it.
std::string ProcessedNameOf(Session& session);

// Renames context.currentFile after processing: its name part (after the last
// "/", at most 255 characters) goes through ScrambleFileName under
// context.operation, and the file is renamed to the directory part followed by
// the new name.
RenameResult RenameProcessedFile(Session& session);

}  // namespace tw
