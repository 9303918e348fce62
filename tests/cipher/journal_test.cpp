#include "cipher/journal.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>
#include <algorithm>
#include <filesystem>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cipher/file_engine.h"
#include "cipher/in_place_run.h"
#include "cipher/journal_entry.h"
#include "cipher/journal_log.h"
#include "cipher/key_schedule.h"
#include "files/file_error.h"
#include "session/session.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using test::Exists;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;
using ::testing::HasSubstr;

JournalEntry SampleEntry() {
    JournalEntry e;
    e.identity = {0x801, 123456, 100000, 1700000000, 12345, 1690000000, 999};
    e.path = "/home/u/report.odt";
    e.encrypt = true;
    e.textMember = false;
    e.chained = true;
    e.keyFile = true;
    e.indexSequence = std::string(56, ' ');
    e.checkString = "abcde";
    e.scrambleNames = true;
    e.trailer = "\r" + std::string(56, ' ') + "ChkSumabcdeBIN+Import_Tarn-Wheel";
    e.dataLength = 100000;
    e.runEnd = 100000;
    e.checkpoint = 8192;
    e.keyCheck = std::string(16, '\x7f');
    e.windows.push_back({8192, {{1, 2}, {3, 4}}});
    e.windows.push_back({16384, {{5, 6}}});
    return e;
}

std::string Stored(const JournalEntry& e) {
    std::string bytes = SerializeJournalHeader(e);
    for (const JournalWindow& w : e.windows) bytes += SerializeJournalWindow(w);
    return bytes;
}

// The entry made in one buffer is its records one after another, as earlier
// builds stored them (the digest pins that form: a journal must read back in
// any later build).
TEST(JournalEntry, WholeEntryIsItsRecordsInOrder) {
    JournalEntry e = SampleEntry();
    JournalWindow& big = e.windows.back();
    big.pages.clear();
    for (std::uint64_t k = 0; k < 4096; ++k) {
        big.pages.push_back({0x0123456789abcdefull * k, ~std::uint64_t{0} - k});
    }
    const std::string whole = SerializeJournalEntry(e);
    EXPECT_EQ(whole, Stored(e));
    EXPECT_EQ(whole.size(), 65934u);
    EXPECT_EQ(XXH3_64bits(whole.data(), whole.size()), 0x3ace69f728603496ull);
}

TEST(JournalEntry, ReadsBackWhatWasWritten) {
    const JournalEntry e = SampleEntry();
    const auto read = ParseJournalEntry(Stored(e));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, e);
    EXPECT_EQ(read->WindowsEnd(), 16384 + 4096);
}

// A crash while a window's record was being written leaves it torn; that
// window was not begun, and the entry reads as if it had never been named.
TEST(JournalEntry, ATornLastWindowIsNotBegun) {
    const JournalEntry e = SampleEntry();
    const std::string bytes = Stored(e);
    const std::size_t lastWindow = SerializeJournalWindow(e.windows.back()).size();
    for (std::size_t cut = 1; cut < lastWindow; ++cut) {
        const auto read = ParseJournalEntry(bytes.substr(0, bytes.size() - cut));
        ASSERT_TRUE(read.has_value()) << cut;
        ASSERT_EQ(read->windows.size(), 1u) << cut;
        EXPECT_EQ(read->windows[0], e.windows[0]);
    }
}

TEST(JournalEntry, ADamagedHeaderIsNoEntry) {
    const std::string bytes = Stored(SampleEntry());
    const std::size_t header = SerializeJournalHeader(SampleEntry()).size();
    for (std::size_t k = 0; k < header; k += 7) {
        std::string damaged = bytes;
        damaged[k] = static_cast<char>(damaged[k] ^ 0x20);
        EXPECT_FALSE(ParseJournalEntry(damaged).has_value()) << "byte " << k;
    }
    EXPECT_FALSE(ParseJournalEntry("").has_value());
    EXPECT_FALSE(ParseJournalEntry(bytes.substr(0, header - 1)).has_value());
}

struct BadEntry {
    const char* name;
    void (*spoil)(JournalEntry&);
};

class JournalEntryRefused : public ::testing::TestWithParam<BadEntry> {};

// Numbers that cannot describe a run over the file's data are refused even
// when the record itself is sound.
TEST_P(JournalEntryRefused, NumbersThatDescribeNoRun) {
    JournalEntry e = SampleEntry();
    e.windows.clear();
    GetParam().spoil(e);
    EXPECT_FALSE(ParseJournalEntry(SerializeJournalHeader(e)).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JournalEntryRefused,
    ::testing::Values(
        BadEntry{"RunPastTheData", [](JournalEntry& e) { e.runEnd = e.dataLength + 1; }},
        BadEntry{"CheckpointPastTheRun", [](JournalEntry& e) { e.checkpoint = e.runEnd + 1; }},
        BadEntry{"NegativeLength", [](JournalEntry& e) { e.dataLength = -1; }},
        BadEntry{"EmptyPath", [](JournalEntry& e) { e.path.clear(); }},
        BadEntry{"HugeLength", [](JournalEntry& e) { e.dataLength = e.runEnd = INT64_MAX; }}),
    [](const auto& row) { return std::string(row.param.name); });

// Windows must follow one another from the checkpoint; one that does not is
// where the entry's windows end.
TEST(JournalEntry, WindowsFollowOneAnotherFromTheCheckpoint) {
    JournalEntry e = SampleEntry();
    e.windows[1].start = 30000;  // leaves a gap
    const auto read = ParseJournalEntry(Stored(e));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->windows.size(), 1u);

    e = SampleEntry();
    e.windows[0].pages.resize(40);  // reaches past the run's end
    e.windows.resize(1);
    e.runEnd = e.dataLength = 8192 + 4096 * 3;
    EXPECT_TRUE(ParseJournalEntry(Stored(e))->windows.empty());
}

// The page hash is stored in entries that another build may read back: the
// AVX2 build of it must give the library's value for every length (each of
// XXH3's size classes and several of its 1 KiB blocks) and alignment.
TEST(JournalEntry, PageHashIsTheLibrarysXxh3) {
    std::vector<unsigned char> bytes(3 * kJournalPageSize + 64);
    std::uint32_t x = 12345;
    for (unsigned char& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 24);
    }
    for (std::size_t shift = 0; shift < 4; ++shift) {
        for (std::size_t n = 0; n + shift <= bytes.size(); ++n) {
            ASSERT_EQ(PageHash(bytes.data() + shift, n), XXH3_64bits(bytes.data() + shift, n))
                << "length " << n << ", shifted by " << shift;
        }
    }
}

// --- The journal folder ---------------------------------------------------

TEST(Journal, EntriesAreCreatedAppendedReplacedAndRemoved) {
    TempDir dir;
    const Journal journal(dir.File("config/tarnwheel/journal"));
    EXPECT_TRUE(journal.List().empty());

    JournalEntry e = SampleEntry();
    e.windows.clear();
    JournalRecord record = JournalRecord::Create(journal, e);
    struct stat st {};
    ASSERT_EQ(stat(journal.directory().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(record.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_THROW(JournalRecord::Create(journal, e), FileError) << "one entry per file";

    record.AppendWindow({8192, {{1, 2}}});
    auto found = journal.Find(e.identity);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->windows.size(), 1u);

    e.checkpoint = 12288;
    record.Replace(e);
    record.AppendWindow({12288, {{3, 4}}});
    found = journal.Find(e.identity);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->checkpoint, 12288);
    ASSERT_EQ(found->windows.size(), 1u);
    EXPECT_EQ(found->windows[0].start, 12288);
    ASSERT_EQ(journal.List().size(), 1u);

    record.Remove();
    EXPECT_FALSE(journal.Find(e.identity).has_value());
    EXPECT_TRUE(journal.List().empty());
}

// A finished entry's file is kept aside for the next new entry, under a name
// no listing takes for an entry, with the next entry written over it; the
// spares go when the journal does.
TEST(Journal, AFinishedEntryBecomesTheNextOnesFileAndSparesGoWithTheJournal) {
    TempDir dir;
    const std::string folder = dir.File("journal");
    auto countFiles = [&] {
        std::size_t n = 0;
        for (const auto& item : std::filesystem::directory_iterator(folder))
            n += item.is_regular_file();
        return n;
    };
    std::uint64_t firstInode = 0;
    {
        const Journal journal(folder);
        JournalEntry a = SampleEntry();
        JournalRecord first = JournalRecord::Create(journal, a);
        first.AppendWindow({8192, {{1, 2}, {3, 4}, {5, 6}}});
        struct stat st {};
        ASSERT_EQ(stat(first.path().c_str(), &st), 0);
        firstInode = st.st_ino;
        first.Remove();
        EXPECT_TRUE(journal.List().empty());
        EXPECT_EQ(countFiles(), 1u);  // the spare

        JournalEntry b = SampleEntry();
        b.identity.inode += 1;
        b.windows.clear();
        JournalRecord second = JournalRecord::Create(journal, b);
        ASSERT_EQ(stat(second.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_ino, firstInode) << "a new file was made";
        // Shorter than the entry that was there: nothing of it is left over.
        const auto found = journal.Find(b.identity);
        ASSERT_TRUE(found.has_value());
        EXPECT_TRUE(found->windows.empty());
        EXPECT_EQ(journal.List().size(), 1u);
        second.Remove();
    }
    EXPECT_EQ(countFiles(), 0u);
}

// A killed process leaves its spares, with old entries' bytes in them: the
// next journal on the folder deletes them, but not a running process's own,
// nor anything else.
TEST(Journal, SparesOfProcessesThatAreGoneAreDeleted) {
    TempDir dir;
    const std::string folder = dir.File("journal");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string mine = ".spare-" + std::to_string(::getpid()) + "-00000000000000ab-0";
    const std::string dead = ".spare-" + std::to_string(child) + "-00000000000000ab-0";
    const std::string olderForm = ".spare-9812d2b61d9b1de9-3";
    const std::string entry = "0000000000000001-0000000000000002-0000000000000003.twj";
    for (const std::string& name : {mine, dead, olderForm, entry}) {
        WriteAll(folder + "/" + name, "old bytes");
    }
    { const Journal journal(folder); }
    EXPECT_TRUE(Exists(folder + "/" + mine));
    EXPECT_FALSE(Exists(folder + "/" + dead));
    EXPECT_FALSE(Exists(folder + "/" + olderForm));
    EXPECT_TRUE(Exists(folder + "/" + entry));
}

// An entry's name is how a later run finds it: device, inode and birth
// time (in nanoseconds) in sixteen lower-case hex digits each.
TEST(Journal, AnEntryIsNamedByTheFilesDeviceInodeAndBirth) {
    const Journal journal("/j");
    FileIdentity file;
    file.device = 0xfe00;
    file.inode = 0xABCDEF0123456789ull;
    file.birthSeconds = 1;
    file.birthNanoseconds = 5;
    EXPECT_EQ(journal.EntryPath(file), "/j/000000000000fe00-abcdef0123456789-000000003b9aca05.twj");
    EXPECT_EQ(journal.EntryPath(FileIdentity{}),
              "/j/0000000000000000-0000000000000000-0000000000000000.twj");
}

// A crash can leave a torn record at the end of an entry. The entry taken
// over by recovery must not keep it, or the windows named after it would be
// lost to the next reading.
TEST(Journal, AnAdoptedEntryDropsATornTail) {
    TempDir dir;
    const Journal journal(dir.File("journal"));
    JournalEntry e = SampleEntry();
    e.windows.resize(1);
    {
        JournalRecord record = JournalRecord::Create(journal, e);
        record.AppendWindow({16384, {{9, 9}}});
    }
    const std::string stored = ReadAll(journal.EntryPath(e.identity));
    test::WriteAll(journal.EntryPath(e.identity), stored.substr(0, stored.size() - 5));
    const auto found = journal.Find(e.identity);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->windows.size(), 1u);

    JournalRecord adopted = JournalRecord::Adopt(journal, *found);
    adopted.AppendWindow({16384, {{7, 7}}});
    const auto again = journal.Find(e.identity);
    ASSERT_TRUE(again.has_value());
    ASSERT_EQ(again->windows.size(), 2u);
    EXPECT_EQ(again->windows[1].pages[0].before, 7u);
}

TEST(Journal, ADamagedEntryStillNamesItsFile) {
    TempDir dir;
    const Journal journal(dir.File("journal"));
    journal.EnsureDirectory();
    const FileIdentity file{1, 2, 0, 0, 0, 0, 0};
    test::WriteAll(journal.EntryPath(file), "not an entry");
    bool damaged = false;
    EXPECT_FALSE(journal.Find(file, &damaged).has_value());
    EXPECT_TRUE(damaged);
    const auto listed = journal.List();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].entry.has_value());
}

// --- The shared log of a batch's small files ---------------------------------

std::vector<std::string> SegmentsIn(const std::string& journalFolder) {
    std::vector<std::string> found;
    const std::string logs = journalFolder + "/logs";
    if (!std::filesystem::exists(logs)) return found;
    for (const auto& item : std::filesystem::directory_iterator(logs)) {
        if (item.path().extension() == ".twl") found.push_back(item.path().string());
    }
    return found;
}

// Members are replaced, appended to and dropped frame by frame; a frame torn
// at the end (the crash came while it was written) leaves its member as the
// frames before made it.
TEST(JournalLog, SegmentFramesReadBackMemberByMember) {
    TempDir dir;
    const std::string folder = dir.File("journal");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    JournalEntry a = SampleEntry(), b = SampleEntry(), c = SampleEntry();
    a.windows.clear();
    b.identity.inode += 1;
    c.identity.inode += 2;
    JournalEntry b2 = b;
    b2.scrambleNames = false;
    b2.windows.pop_back();
    const JournalWindow window{8192, {{11, 12}, {13, 14}}};

    JournalLog log(folder, 1);
    const JournalLog::Member ma = log.Attach(Stored(a));
    const JournalLog::Member mb = log.Attach(Stored(b));
    log.Append(ma, SerializeJournalWindow(window));
    log.Replace(mb, Stored(b2));
    const JournalLog::Member mc = log.Attach(Stored(c));
    log.Flush(mc);
    const std::string beforeDrop = ReadAll(SegmentsIn(folder).at(0));
    log.Drop(mc);
    log.FlushDrops();
    const std::string stored = ReadAll(SegmentsIn(folder).at(0));

    JournalEntry aDone = a;
    aDone.windows.push_back(window);
    EXPECT_THAT(JournalLog::EntriesIn(stored), ::testing::ElementsAre(aDone, b2));
    // The drop frame is the last one written: torn anywhere, c is still there.
    std::size_t end = beforeDrop.size();
    while (end > 0 && beforeDrop[end - 1] == '\0') --end;  // the zeros written ahead
    for (std::size_t cut = end; cut < end + 17; ++cut) {
        EXPECT_THAT(JournalLog::EntriesIn(stored.substr(0, cut)),
                    ::testing::ElementsAre(aDone, b2, c))
            << "cut at " << cut;
    }
    EXPECT_TRUE(JournalLog::EntriesIn("not a segment").empty());
}

// A log whose segment fails a write stops using it: the failure is told once,
// and members attached afterwards go to a new segment. Here the drops fail
// when they are written out, the segment's descriptor swapped for one that
// cannot write.
TEST(JournalLog, ASegmentThatFailsADropTakesNoNewMember) {
    TempDir dir;
    const std::string folder = dir.File("journal");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    JournalLog log(folder, 4);
    const JournalLog::Member first = log.Attach(Stored(SampleEntry()));
    log.Flush(first);
    const std::string segment = SegmentsIn(folder).at(0);
    int segmentFd = -1;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(fd.path(), error) == segment) {
            segmentFd = std::stoi(fd.path().filename().string());
        }
    }
    ASSERT_GE(segmentFd, 0);
    const int readOnly = ::open(segment.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    ASSERT_EQ(::dup2(readOnly, segmentFd), segmentFd);
    ::close(readOnly);

    log.Drop(first);
    EXPECT_THROW(log.FlushDrops(), FileError);
    const JournalLog::Member second = log.Attach(Stored(SampleEntry()));
    EXPECT_NE(second.segment, first.segment);
    log.Flush(second);
    EXPECT_EQ(SegmentsIn(folder).size(), 2u);
}

// Threads write their frames side by side, outside the log's lock: each
// frame lands whole in a place of its own, and a member whose flush returned
// reads back complete from what is in the segment at that moment.
TEST(JournalLog, FramesWrittenSideBySideReadBackWhole) {
    TempDir dir;
    const std::string folder = dir.File("journal");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    JournalLog log(folder, 3);
    constexpr std::size_t kThreads = 8;
    constexpr std::size_t kFiles = 40;
    std::vector<std::vector<JournalEntry>> written(kThreads);
    std::vector<std::string> missing(kThreads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t k = 0; k < kFiles; ++k) {
                JournalEntry e = SampleEntry();
                e.identity.inode = t * 1000 + k;
                e.windows.clear();
                const JournalLog::Member m = log.Attach(Stored(e));
                JournalWindow window{e.checkpoint, {}};
                for (std::uint64_t page = 0; page < 20; ++page) {
                    window.pages.push_back({page, t * 1000 + k});
                }
                log.Append(m, SerializeJournalWindow(window));
                e.windows.push_back(window);
                log.Flush(m);
                const std::vector<JournalEntry> seen =
                    JournalLog::EntriesIn(ReadAll(SegmentsIn(folder).at(0)));
                if (std::find(seen.begin(), seen.end(), e) == seen.end()) {
                    missing[t] += " " + std::to_string(e.identity.inode);
                }
                written[t].push_back(e);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t t = 0; t < kThreads; ++t) EXPECT_EQ(missing[t], "") << "thread " << t;
    const std::vector<JournalEntry> all = JournalLog::EntriesIn(ReadAll(SegmentsIn(folder).at(0)));
    EXPECT_EQ(all.size(), kThreads * kFiles);
    for (const auto& entries : written) {
        for (const JournalEntry& e : entries) {
            EXPECT_NE(std::find(all.begin(), all.end(), e), all.end()) << e.identity.inode;
        }
    }
}

// Frames wait in memory for the next flush, but not without bound: once many
// wait they are written without one. Those still waiting when the log ends
// are written out, for the next journal to settle.
TEST(JournalLog, WaitingFramesAreWrittenOnceManyWaitAndWhenTheLogEnds) {
    TempDir dir;
    const std::string folder = dir.File("journal");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    auto log = std::make_unique<JournalLog>(folder, 5);
    std::vector<JournalEntry> attached;
    // Well over what may wait (64 KiB) in all.
    while (attached.size() < 2000) {
        JournalEntry e = SampleEntry();
        e.identity.inode = 100 + attached.size();
        log->Attach(Stored(e));
        attached.push_back(e);
    }
    const std::vector<JournalEntry> early =
        JournalLog::EntriesIn(ReadAll(SegmentsIn(folder).at(0)));
    EXPECT_GT(early.size(), 0u) << "nothing was written before a flush";
    EXPECT_LT(early.size(), attached.size()) << "the last frames were not kept waiting";

    log.reset();
    EXPECT_EQ(JournalLog::EntriesIn(ReadAll(SegmentsIn(folder).at(0))), attached);
}

// A segment's process holds it locked while it lives. Once it is gone, the
// next look at the journal writes each entry still in it out as an entry
// file of its own, unless the file has one already (taken up again after the
// segment's process had flushed it), and deletes the segment.
TEST(JournalLog, ASegmentLeftByAProcessThatIsGoneIsWrittenOutAsEntryFiles) {
    TempDir dir;
    const std::string folder = dir.File("journal");
    const Journal journal(folder);
    journal.EnsureDirectory();
    JournalEntry a = SampleEntry(), stale = SampleEntry();
    a.windows.clear();
    stale.identity.inode += 1;
    stale.windows.clear();
    const JournalWindow window{8192, {{21, 22}}};
    JournalRecord own = JournalRecord::Create(journal, stale);
    own.AppendWindow({8192, {{31, 32}}});

    auto other = std::make_unique<JournalLog>(folder, 7);
    const JournalLog::Member ma = other->Attach(Stored(a));
    other->Append(ma, SerializeJournalWindow(window));
    other->Attach(Stored(stale));
    other->Flush(ma);
    ASSERT_EQ(SegmentsIn(folder).size(), 1u);
    EXPECT_EQ(journal.List().size(), 1u) << "a running process's segment is its own";
    EXPECT_EQ(SegmentsIn(folder).size(), 1u);

    other.reset();  // as a killed process: its entries stay
    const auto listed = journal.List();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(SegmentsIn(folder).empty());
    const auto found = journal.Find(a.identity);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->windows.size(), 1u);
    EXPECT_EQ(found->windows[0], window);
    const auto kept = journal.Find(stale.identity);
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->windows.size(), 1u);
    EXPECT_EQ(kept->windows[0].pages[0].before, 31u) << "an entry file was written over";
}

// An entry in the shared log is seen by no one else while its record lives;
// a record that goes without handing it on or dropping it (its work failed
// and the entry must stay) writes it out as an entry file first.
TEST(JournalLog, ASharedEntryLeftBehindIsWrittenOutWhenItsRecordGoes) {
    TempDir dir;
    const Journal journal(dir.File("journal"));
    JournalEntry e = SampleEntry();
    e.windows.clear();
    {
        JournalRecord record = JournalRecord::Create(journal, e, /*shared=*/true);
        EXPECT_TRUE(record.shared());
        record.AppendWindow({8192, {{1, 2}}});
        EXPECT_FALSE(journal.Find(e.identity).has_value());
        EXPECT_FALSE(Exists(record.path()));
    }
    const auto found = journal.Find(e.identity);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->windows.size(), 1u);

    JournalEntry f = SampleEntry();
    f.identity.inode += 5;
    JournalRecord dropped = JournalRecord::Create(journal, f, /*shared=*/true);
    dropped.Remove();
    EXPECT_FALSE(journal.Find(f.identity).has_value());
    EXPECT_FALSE(Exists(journal.EntryPath(f.identity)));
}

// The key check entries store is keyed BLAKE2b of the key table's entries,
// four bytes each, least significant first: entries written by any copy of
// the program must match the check of the same password in any other. The
// value here is Python's hashlib.blake2b over the same bytes.
TEST(Journal, TheKeyCheckIsTheStoredDigestOfTheTable) {
    std::int32_t table[kKeyTableSize];
    for (int k = 0; k < kKeyTableSize; ++k) table[k] = (k * 37 + 11) % 255;
    const std::string check = KeyCheckOf(table);
    std::string hex;
    for (const char c : check) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[(static_cast<unsigned char>(c) >> 4) & 15];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    EXPECT_EQ(hex, "da65b24648b9f08df30ae92aa72f884c");
}

// --- What the journal never holds ------------------------------------------

// An entry tells which bytes are done, and nothing that gives the key away:
// not the password, not the key characters, not the key mask.
TEST(Journal, HoldsNoPasswordKeyCharactersOrMask) {
    TempDir dir;
    const std::string password = "correct horse battery";
    const std::string path = dir.Write("secret.txt", test::RandomBytes(300000, 4));
    Session s;
    s.journal.emplace(dir.File("journal"));
    s.pacing.pagesPerWindow = 4;
    s.context.chained = true;
    s.context.encodingFormat = EncodingFormat::Binary;
    s.schedule.params = BinaryParams;
    BuildKeySchedule(s.schedule, s.generator, password);

    // Stopped part-way, so the entry stays to be read.
    struct Stop : desktop::Progress {
        int calls = 0;
        void FileProgress(const std::string&, std::int64_t, std::int64_t) override {
            if (++calls == 20) throw 1;
        }
        void FileFinished(const std::string&) override {}
    } stop;
    FileEngineOptions options = EngineOptionsOf(s);
    options.progress = &stop;
    EXPECT_THROW(EncodeBinaryFile(s, path, options), int);

    const auto listed = s.journal->List();
    ASSERT_EQ(listed.size(), 1u);
    const std::string stored = ReadAll(listed[0].entryPath);
    EXPECT_EQ(stored.find(password), std::string::npos);
    EXPECT_EQ(stored.find(password.substr(0, 6)), std::string::npos);
    EXPECT_EQ(stored.find(std::string(s.schedule.keyChars.view().substr(0, 8))), std::string::npos);
}

}  // namespace
}  // namespace tw
