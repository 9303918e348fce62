#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "cipher/adaptive_mutex.h"
#include "cipher/journal_entry.h"

namespace tw {

// Where the small files of a batch keep their journal entries: one shared
// file for many of them instead of a file each. A file's entry must be on the
// disk before its first byte changes; with a file per entry that costs two
// flushes per file (the entry and its name in the folder). Here the entries
// of every file in progress are appended to one log, and one flush covers all
// that were appended before it began (a group commit), so files worked on side
// by side share their flushes.
//
// The log is cut in segments, files in the folder "logs" of the journal, each
// locked by the process that writes it for as long as it lives. A segment
// whose process is gone (killed, or crashed) is settled by the next journal
// that looks: each entry still in it is written out as an entry file of its
// own, as if it had been one all along, and the segment is deleted. From then
// on recovery finds those files as it finds any other.
//
// A segment is a magic followed by frames; each frame names a member (one
// file's entry) and either replaces the member's bytes, appends to them (a
// window's record) or drops the member. A frame carries its own checksum, and
// reading stops at the first torn or damaged one: every flush covers a whole
// prefix of the segment, so nothing after such a frame was ever relied on.
class JournalLog {
  public:
    JournalLog(std::string journalDirectory, std::uint64_t token);
    JournalLog(const JournalLog&) = delete;
    JournalLog& operator=(const JournalLog&) = delete;
    // Segments whose members are all dropped are deleted; any other stays
    // for the next journal to settle.
    ~JournalLog();

    struct Segment;
    // One file's entry in the log.
    struct Member {
        std::shared_ptr<Segment> segment;
        std::uint32_t id = 0;
    };

    // A new member in the current segment. Its frame, like every other,
    // may wait in memory until the next flush writes it.
    Member Attach(const std::string& bytes);
    // Appends to a member's bytes, or replaces them all (not flushed).
    void Append(const Member& member, const std::string& bytes);
    void Replace(const Member& member, const std::string& bytes);
    // Returns once everything given to the member's segment so far is on
    // the disk, the segment's name included. Threads that ask at the same
    // time share one flush.
    void Flush(const Member& member);
    // Drops a member: its file is finished. Not flushed; a segment left with
    // no member is deleted once it is no longer the current one.
    void Drop(const Member& member);
    // Drops many at once: a segment left with none is deleted without the
    // frames, the others get theirs, which go out with the next flush
    // (FlushDrops).
    void DropAll(const std::vector<Member>& members);

    // New members go to a new segment from now on, so that the present ones
    // can be deleted as soon as their members are dropped.
    void Rotate();
    // Flushes every segment that still has members and received frames
    // since its last flush (the drops of finished files among them), and the
    // folder, so that the deletions of empty segments are lasting.
    void FlushDrops();

    // The folder the segments are in, and a member's name in messages.
    const std::string& folder() const { return folder_; }
    std::string NameOf(const Member& member) const;

    // Settles the segments of processes that are gone: writeOut is given
    // each entry still in them and must make it an entry file of its own
    // (skipping a file that has one already); then the segment is deleted.
    // Cheap when nothing changed in the folder since the last call.
    void SettleLeftOvers(const std::function<void(const JournalEntry&)>& writeOut);

    // The entries a segment's bytes hold, member by member (what settling
    // writes out).
    static std::vector<JournalEntry> EntriesIn(const std::string& bytes);

  private:
    std::shared_ptr<Segment> CurrentLocked();
    // Adds a frame of the member's (Append, Replace).
    void Put(const Member& member, std::uint8_t kind, const std::string& bytes);
    // Gives frames of member id their place at the segment's end, waiting
    // in memory to be written.
    void AddLocked(Segment& segment, std::uint32_t id, const std::string& frames);
    // Takes the frames waiting into bytes, to be written by the caller;
    // returns where they go.
    static std::int64_t TakePendingLocked(Segment& segment, std::string& bytes);
    // Writes the frames waiting, with the lock let go meanwhile.
    void WriteOutLocked(std::unique_lock<AdaptiveMutex>& lock, Segment& segment);
    // A thread is done writing or flushing the segment outside the lock.
    static void IdleLocked(Segment& segment);
    // Keeps the buffer just written for the segment's next pending frames.
    static void KeepSpareLocked(Segment& segment, std::string& written);
    // Marks the segment torn at a frame that failed to be written and
    // throws that error.
    [[noreturn]] void BreakLocked(Segment& segment, std::int64_t at, int error);
    // Up to where the segment is written whole.
    static std::int64_t WrittenLocked(const Segment& segment);
    // Returns once the segment is flushed up to wanted: with the lock held,
    // or let go when another thread's flush covered it.
    void FlushLocked(std::unique_lock<AdaptiveMutex>& lock, Segment& segment, std::int64_t wanted);
    void DeleteIfDoneLocked(const std::shared_ptr<Segment>& segment);
    void EnsureFolderLocked();

    std::string journalDirectory_;
    std::string folder_;
    std::uint64_t token_;
    std::uint64_t nextSegment_ = 0;
    bool folderReady_ = false;

    AdaptiveMutex mutex_;
    std::shared_ptr<Segment> current_;
    std::vector<std::shared_ptr<Segment>> segments_;

    // What the folder looked like when it was last settled.
    std::shared_mutex settleMutex_;
    std::optional<std::vector<std::int64_t>> settledLook_;
    bool othersSeen_ = false;
};

}  // namespace tw
