#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cipher/adaptive_mutex.h"
#include "cipher/journal.h"
#include "files/device_inode_hash.h"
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
    // How many files may wait before the batch flushes on its own: as many
    // as the open files allowed to the process leave room for (those of the
    // shared log stay open), at most 16384.
    static std::size_t MaxWaiting();

    LastingBatch();
    LastingBatch(const LastingBatch&) = delete;
    LastingBatch& operator=(const LastingBatch&) = delete;
    // Pending entries stay in the journal: recovery finishes their files.
    ~LastingBatch();

    // Takes a file whose work is written but not yet flushed, and its
    // journal entry when the work was journaled. An entry in the journal's
    // shared log is one no other process can see, so the file itself is
    // taken too and stays open, and locked, until the entry is dropped.
    void Add(PosixFile& file, std::optional<JournalRecord> entry);

    // Whether the entry at this journal path waits here.
    bool Holds(const std::string& entryPath) const;
    // Whether the file with this device and inode is one the batch keeps
    // locked.
    bool HoldsFile(std::uint64_t device, std::uint64_t inode) const;
    std::size_t waiting() const;

    // Flushes every file system the waiting files are on, then drops their
    // entries. On a failed flush throws FileError and keeps the entries.
    void MakeLasting();

  private:
    struct FileSystem {
        std::uint64_t device = 0;
        int fd = -1;  // a folder on it, for syncfs
        std::string folder;
    };
    // The entries go before the files they guard (members are destroyed
    // last to first). Kept in deques: thousands of them, never moved as
    // more come. In shards by inode, which the end of a flush lets go of side
    // by side: in one list, freeing 10,000 entries and their deque took some
    // 10 ms on one thread, after the closes of their files.
    static constexpr std::size_t kWaitingShards = 8;
    struct WaitingShard {
        std::deque<PosixFile> files;
        std::deque<JournalRecord> entries;
    };
    struct Waiting {
        std::array<WaitingShard, kWaitingShards> shards;
        std::size_t entries = 0;
        std::size_t unjournaled = 0;
    };
    // Lets go of every shard's entries, then its files, and forgets them as
    // held; entries in the shared log must have been handed on by then.
    void LetGoAllLocked();
    // The device and inode of every file kept open, looked up before each
    // file of a batch is opened: in shards by inode, each with a lock of its
    // own, so that the lookups of the threads of a batch neither queue for
    // the batch's lock nor for one another's.
    static constexpr std::size_t kHeldShards = 2 * kWaitingShards;
    struct HeldShard {
        AdaptiveMutex mutex;
        std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, DeviceInodeHash> files;
    };
    HeldShard& ShardOf(std::uint64_t inode) const { return held_[inode % kHeldShards]; }

    std::size_t WaitingLocked() const { return waiting_.entries + waiting_.unjournaled; }
    // The whole flush runs with the batch held: files written while a file
    // system is flushed would make the flush chase them.
    void MakeLastingLocked();

    mutable AdaptiveMutex mutex_;
    std::vector<FileSystem> fileSystems_;
    std::vector<std::string> journalFolders_;
    std::vector<std::shared_ptr<JournalLog>> logs_;
    // A file whose folder is not on its own file system: flush everything.
    bool syncAll_ = false;
    // Taken with the batch held first, when both are.
    mutable std::array<HeldShard, kHeldShards> held_;
    std::atomic<std::size_t> heldCount_{0};
    Waiting waiting_;
};

}  // namespace tw
