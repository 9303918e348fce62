#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// What the journal remembers of one file whose bytes are being rewritten in
// place, so that a run killed at any moment can be finished or undone.
//
// The engines' key stream can be rebuilt from the password and the file's own
// bytes, so the entry holds no data and no key: only which stretch of the
// file is already transformed. Below checkpoint everything is done and on the
// disk; for the windows after it, each page's hash before and after the
// transform tells whether that page was written; past the windows nothing is.

// Pages are the unit of the hashes: a killed process leaves whole pages, and
// a page that is neither before nor after (a write torn by a power cut) is
// settled sector by sector.
inline constexpr std::size_t kJournalPageSize = 4096;
inline constexpr std::size_t kJournalSectorSize = 512;

// Fast hash of a page's bytes (XXH3, 64 bits).
std::uint64_t PageHash(const unsigned char* data, std::size_t size);

struct PageHashes {
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    friend bool operator==(const PageHashes&, const PageHashes&) = default;
};

// A stretch of pages written after the journal named it: [start, start +
// pages.size() * page size), cut at the run's end.
struct JournalWindow {
    std::int64_t start = 0;
    std::vector<PageHashes> pages;
    friend bool operator==(const JournalWindow&, const JournalWindow&) = default;
};

// The file as it was found before the first byte changed. Device, inode and
// birth time tell the file itself: a file deleted and another made in its
// place can get the same inode number, but not the same birth time (where
// the file system keeps one; 0 otherwise).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::int64_t mtimeNanoseconds = 0;
    std::int64_t birthSeconds = 0;
    std::int64_t birthNanoseconds = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

    // Whether other names the same file (whatever its size and times now).
    bool SameFileAs(const FileIdentity& other) const {
        return device == other.device && inode == other.inode &&
               birthSeconds == other.birthSeconds && birthNanoseconds == other.birthNanoseconds;
    }
};

enum class JournalPhase : std::uint8_t {
    // The run is transforming [0, runEnd).
    Data = 1,
    // The run's data is done and its end (the trailer written or cut) may be;
    // what is left is that end, the rename and dropping the entry.
    Done = 2,
};

struct JournalEntry {
    FileIdentity identity;
    std::string path;     // the full name when the work began
    bool encrypt = true;  // the command's operation
    bool textMember = false;
    bool chained = false;
    bool keyFile = false;
    std::string indexSequence;  // the key file's positions, with keyFile
    std::string checkString;    // the check value the trailer stores, or empty
    bool scrambleNames = false;
    // The trailer the encoder appends, or the one the decoder cuts.
    std::string trailer;
    // The file's data bytes, without the trailer.
    std::int64_t dataLength = 0;

    // Set when the work is being undone: the run then transforms back
    // [0, runEnd), the stretch that had been done.
    bool rollingBack = false;
    std::int64_t runEnd = 0;
    JournalPhase phase = JournalPhase::Data;
    std::int64_t checkpoint = 0;
    // Tells whether a password given at recovery builds the key this run
    // uses, without holding the key (a digest of the key table).
    std::string keyCheck;
    std::vector<JournalWindow> windows;

    // Whether the run enciphers (the command's encryption, or undoing a
    // decryption) or deciphers.
    bool RunEnciphers() const { return encrypt != rollingBack; }
    // Where the windows end: everything from here to runEnd is untouched.
    std::int64_t WindowsEnd() const;

    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// The stored form: a header record followed by one record per window, each
// with its length and a checksum, so that a record torn by a crash is known
// and ignored (its window was not begun: a window is written only once its
// record is on the disk).
std::string SerializeJournalHeader(const JournalEntry& entry);
std::string SerializeJournalWindow(const JournalWindow& window);
// The header and every window, as one string (made without copies of its
// records: an entry with open windows runs to hundreds of kilobytes).
std::string SerializeJournalEntry(const JournalEntry& entry);

// Reads the header and the windows that follow it. A damaged or foreign
// header gives nullopt; windows stop at the first record that is torn,
// damaged or does not continue the one before.
std::optional<JournalEntry> ParseJournalEntry(std::string_view bytes);

}  // namespace tw
