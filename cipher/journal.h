#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cipher/journal_entry.h"
#include "cipher/journal_log.h"

namespace tw {

// The folder of journal entries, one file per file in progress, named by the
// file's device, inode and birth time so that a file is found whatever it is
// called now.
// The folder and its entries are the user's own (mode 0700 and 0600): an entry
// holds no key, but it does tell which files are half processed.
struct JournalSpares;

class Journal {
  public:
    explicit Journal(std::string directory);

    const std::string& directory() const { return directory_; }
    std::string EntryPath(const FileIdentity& file) const;

    struct Listed {
        std::string entryPath;
        std::optional<JournalEntry> entry;  // nullopt: the entry file cannot be read
    };
    // Every entry in the folder, in a stable order; none when the folder does
    // not exist. Throws FileError when it exists but cannot be read. The
    // shared log's segments left over by processes that are gone are first
    // written out as entries of their own.
    std::vector<Listed> List() const;

    // The entry of a file, nullopt when there is none. An entry file that
    // exists but cannot be read still counts: damaged is set then. Left-over
    // segments of the shared log are settled first, as for List. The entries
    // this process keeps in the shared log are not looked at: their files
    // stay locked until those entries are dropped.
    std::optional<JournalEntry> Find(const FileIdentity& file, bool* damaged = nullptr) const;

    // Creates the folder (and its parents) when it is missing. Once it was
    // found, later calls only check that it is still there.
    void EnsureDirectory() const;

  private:
    friend class JournalRecord;

    std::string directory_;
    mutable bool present_ = false;
    // Emptied entry files kept for new entries: a batch of small files would
    // otherwise make and delete a file for each, and some file systems slow
    // down badly on files deleted moments ago.
    std::shared_ptr<JournalSpares> spares_;
    std::shared_ptr<JournalLog> log_;

    void SettleLog() const;
};

// The entry of the one file being worked on. Every change is on the disk
// before the call returns: a window's record before any byte of the window is
// written, a checkpoint only after the file's own bytes were flushed.
class JournalRecord {
  public:
    // Writes a new entry (there must be none for the file yet). shared puts
    // it in the journal's shared log rather than a file of its own: for a
    // small file of a batch, whose entry lives only until the batch is
    // flushed, and whose file the batch keeps locked until then. knownAbsent:
    // the caller has just found none, with the file locked, so the journal
    // is not asked again.
    static JournalRecord Create(const Journal& journal, const JournalEntry& entry,
                                bool shared = false, bool knownAbsent = false);
    // Takes over an entry already in the journal, as recovery finds it.
    static JournalRecord Adopt(const Journal& journal, const JournalEntry& entry);

    JournalRecord(JournalRecord&& other) noexcept;
    JournalRecord& operator=(JournalRecord&& other) noexcept;
    JournalRecord(const JournalRecord&) = delete;
    JournalRecord& operator=(const JournalRecord&) = delete;
    ~JournalRecord();

    const JournalEntry& entry() const { return entry_; }
    // The path of the entry's own file (where it is, or would be written
    // out to, when it is in the shared log).
    const std::string& path() const { return path_; }
    bool shared() const { return member_.has_value(); }
    const std::shared_ptr<JournalLog>& log() const { return log_; }

    // Names the next window of the run.
    void AppendWindow(const JournalWindow& window);
    // Makes sure the entry and its name are on the disk (a new entry's are,
    // once its first window is): before any change to the file that no
    // window names.
    void EnsureNamed();
    // Replaces the whole entry (a new checkpoint, a new phase, a rollback).
    void Replace(const JournalEntry& entry);
    // Drops the entry: the file is finished.
    void Remove();
    // For an entry in the shared log: lets go of it without dropping it, for
    // the caller to drop together with others (JournalLog::DropAll).
    JournalLog::Member LetGoShared();
    // Lets go of the entry file's descriptor while the entry stays; only
    // Remove may follow.
    void CloseFile();
    // An entry in the shared log that is neither dropped nor handed on is
    // written out as a file of its own when the record goes, so that it
    // outlives the process as any entry does.

  private:
    JournalRecord(std::string directory, std::string path, JournalEntry entry,
                  std::shared_ptr<JournalSpares> spares)
        : directory_(std::move(directory)),
          path_(std::move(path)),
          entry_(std::move(entry)),
          spares_(std::move(spares)) {}
    void OpenForAppend();
    // later leaves the flushes, of the entry and of its folder, to the next
    // AppendWindow or EnsureNamed. fromSpare writes into a spare entry file
    // when there is one.
    void WriteWhole(const JournalEntry& entry, bool later = false, bool fromSpare = false);
    // Moves an entry from the shared log to a file of its own.
    void WriteOut();

    std::string directory_;
    std::string path_;
    JournalEntry entry_;
    int fd_ = -1;
    bool flushPending_ = false;
    std::shared_ptr<JournalSpares> spares_;
    std::shared_ptr<JournalLog> log_;
    std::optional<JournalLog::Member> member_;  // when in the shared log
};

}  // namespace tw
