#pragma once

#include <string>
#include <vector>

#include "cipher/journal.h"
#include "session/session.h"

namespace tw {

// A file the journal names as half processed, and where it is now: the name
// it was found under, or the name in its entry.
struct InterruptedFile {
    JournalEntry entry;
    std::string path;
};

// The journal's entries for the given names (by the files' identity, so a
// file moved since is still found), or every entry when names is empty. A
// name with no entry is not listed; an entry that cannot be read is listed
// with damaged set.
struct InterruptedLookup {
    std::vector<InterruptedFile> files;
    std::vector<std::string> damaged;       // entry files that cannot be read
    std::vector<std::string> notInJournal;  // names given that have no entry
};
InterruptedLookup FindInterruptedFiles(const Journal& journal,
                                       const std::vector<std::string>& names);

// The journal's entry for an open file, or nullopt. A damaged entry for it
// counts as one (damaged is then set): the file is not safe to process.
std::optional<JournalEntry> JournalEntryFor(const Journal& journal, const PosixFile& file,
                                            bool* damaged);

// What happened to a file, in plain words: what was being done when the
// program stopped and how far it had come.
std::string DescribeInterruption(const InterruptedFile& file);

enum class RecoveryChoice { Finish, RollBack };

enum class RecoveryResult {
    Finished,    // the work was completed (and the file renamed, when it could be)
    RolledBack,  // the file is as it was before the work began
    Refused,     // the password or key file does not fit; nothing changed
    LeftAlone,   // not the file the entry names, or not to be had now; nothing changed
};

struct RecoveryOutcome {
    RecoveryResult result = RecoveryResult::LeftAlone;
    // What to tell the user, a whole sentence or more.
    std::string message;
    // After Finished: the file's name now, and whether the rename was done.
    std::string newFullName;
    bool renamed = false;
};

// Finishes or rolls back the work on one file. The password (or key file
// and mask) is in session.context as the password dialog leaves it; it must
// build the key the work used, which the check value stored with the file
// and the journal's own key check tell before anything changes. A rolled
// back or finished file ends exactly as if the command had never begun or
// had run to its end. A file that is not the one the entry names (another
// inode, or a size the work cannot have left) is left alone.
//
// Input/output failures come as FileError, with the state the file is in.
RecoveryOutcome RecoverFile(Session& session, const InterruptedFile& file, RecoveryChoice choice);

// Drops a file's entry from the journal without touching any file: for an
// entry whose file is gone or was replaced, which recovery leaves alone.
void ForgetInterruptedFile(const Journal& journal, const InterruptedFile& file);

}  // namespace tw
