#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cipher/journal.h"
#include "files/posix_file.h"

namespace tw {

// Makes the files of a batch lasting together instead of one by one. Each
// file's own work runs as always, the journal's records before the bytes they
// name, but the last flushes of a file are left out: its trailer, its cut and
// its new name may still be in memory when the next file begins. Its journal
// entry stays in the journal, naming the file's pages as they were and as they
// become, so a crash at any moment leaves it recoverable. MakeLasting flushes
// every file system the batch wrote to at once (syncfs), and only then drops
// the entries. A flush per file system instead of several per file is what
// makes a batch of small files fast.
//
// Files processed side by side may be added from several threads at once.
class LastingBatch {
  public:
    // How many files may wait before the batch flushes on its own, so that
    // the journal and the open folders stay small.
    static constexpr std::size_t kMaxWaiting = 512;

    LastingBatch() = default;
    LastingBatch(const LastingBatch&) = delete;
    LastingBatch& operator=(const LastingBatch&) = delete;
    // Pending entries stay in the journal: recovery finishes their files.
    ~LastingBatch();

    // Takes a file whose work is written but not yet flushed, and its
    // journal entry when the work was journaled.
    void Add(const PosixFile& file, std::optional<JournalRecord> entry);

    // Whether the entry at this journal path waits here.
    bool Holds(const std::string& entryPath) const;
    std::size_t waiting() const;

    // Flushes every file system the waiting files are on, then drops their
    // entries. On a failed flush throws FileError and keeps the entries.
    void MakeLasting();

  private:
    void MakeLastingLocked();
    std::size_t WaitingLocked() const { return entries_.size() + unjournaled_; }

    struct FileSystem {
        std::uint64_t device = 0;
        int fd = -1;  // a folder on it, for syncfs
        std::string folder;
    };

    mutable std::mutex mutex_;
    std::vector<FileSystem> fileSystems_;
    std::vector<JournalRecord> entries_;
    std::vector<std::string> journalFolders_;
    std::size_t unjournaled_ = 0;
    // A file whose folder is not on its own file system: flush everything.
    bool syncAll_ = false;
};

}  // namespace tw
