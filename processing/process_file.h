#pragma once

#include <optional>
#include <string>

#include "desktop/message_box.h"
#include "files/posix_file.h"
#include "session/session.h"

namespace tw {

// Why the driver passed a file over. The window shows message in a box of
// kind with an OK button; reason is what the message says of the file once its
// path is left off (the whole message when it does not start with the path).
struct FileRefusal {
    desktop::MessageKind kind = desktop::MessageKind::Error;
    std::string message;
    std::string reason;
};

// Takes context.currentFile through key import, the key schedule, the password
// check and one engine. When the file is passed over, raises context.skip and
// returns why, for the caller to tell the user. File errors propagate as
// FileError.
[[nodiscard]] std::optional<FileRefusal> ProcessFile(Session& session);

// The same on the file the caller has opened and locked for the whole step
// (detection ran on it). The engine's journal entry, when there is one, is
// handed back in journalEntry for the caller to drop once the file is renamed.
// journalChecked: the caller has found no entry for the file in the journal
// since it locked the file, so none is looked for again.
[[nodiscard]] std::optional<FileRefusal> ProcessFile(Session& session, PosixFile& file,
                                                     std::optional<JournalRecord>& journalEntry,
                                                     bool journalChecked = false);

// For PosixFile::Open: a file that the session's batch still keeps locked
// (one named twice in a batch, through a link) is made lasting and let go
// before it is locked again. Nothing when the session has no batch.
std::function<void(const struct stat&)> HeldFileLetGo(Session& session);

}  // namespace tw
