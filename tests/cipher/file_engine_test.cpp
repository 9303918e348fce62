/*
 * Runs the file engines on real temporary files and checks the bytes on disk against worked
 * values, the slow reference and fixed trailers. Most tests build a Session with Prepared, take
 * any reference result or table copy they need, then encode or decode the file in place and read
 * it back. Encoding and decoding rewrite the key table, so a second run needs a fresh or restored
 * schedule. Later tests turn to refusals, disks that fill up half-way and files beyond 2 GiB,
 * where a failed run must leave the file as it was.
 */
#include "cipher/file_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <initializer_list>
#include <string>
#include <vector>

#include "cipher/format_detection.h"
#include "cipher/key_schedule.h"
#include "files/file_error.h"
#include "session/session.h"
#include "tests/cipher/engine_reference.h"
#include "tests/support/fake_progress.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using test::ReadAll;
using test::TempDir;
using ::testing::HasSubstr;

// Picks the engine pair, the parameters and the tag together: Binary goes with "BIN" trailers,
// Text with "ASC" ones. Encode, Decode and ParamsOf must agree on it, or a schedule is built for
// one engine and used by the other.
enum class Member { Binary, Text };

// Appends a trailer whose make-up follows the session's format and checksum setting, so its length
// is not passed in.
void Encode(Member m, Session& s, const std::string& path) {
    m == Member::Text ? EncodeTextFile(s, path, EngineOptionsOf(s))
                      : EncodeBinaryFile(s, path, EngineOptionsOf(s));
}
// The trailer argument is the number of bytes at the file's end that are not data: 21 for a bare
// tag, 32 when "ChkSum" and the five-character check string stand before it.
void Decode(Member m, Session& s, const std::string& path, std::int64_t trailer) {
    m == Member::Text ? DecodeTextFile(s, path, trailer, EngineOptionsOf(s))
                      : DecodeBinaryFile(s, path, trailer, EngineOptionsOf(s));
}
EngineParams ParamsOf(Member m) {
    return m == Member::Text ? TextParams : BinaryParams;
}

// A session whose schedule is freshly built, as the driver leaves it.
Session Prepared(Member m, bool chained, const std::string& password = "pass word") {
    // The same password gives the same schedule on each call, because the generator is fresh too.
    // Tests rely on this to decode with a second session and to compare two encryptions byte by
    // byte.
    Session s;
    // The defaults turn the checksum on, which is why files encoded through this session grow by
    // 32 bytes rather than 21.
    s.settings = SettingsRecord::Defaults();
    s.context.chained = chained;
    s.context.encodingFormat = m == Member::Text ? EncodingFormat::Ascii : EncodingFormat::Binary;
    // The parameters must be in place before the schedule is built, since BuildKeySchedule gets
    // them only through the schedule.
    s.schedule.params = ParamsOf(m);
    BuildKeySchedule(s.schedule, s.generator, password);
    return s;
}

// --- Worked values -------------------------------------------------------

struct WorkedValue {
    const char* name;
    Member member;
    bool chained;
    // Serves as the first running value in plain mode and as the first chaining sum in chained
    // mode.
    std::int32_t start;   // table[501]
    std::int32_t entry0;  // table[0]
    unsigned char plain;
    unsigned char cipher;
    // One value serves both directions: plain mode updates the entry from the table alone, and
    // chained mode mixes in the cipher byte, which is the output when encoding and the input when
    // decoding.
    std::int32_t entry0After;
};

class FileEngineWorkedValue : public ::testing::TestWithParam<WorkedValue> {};

// One byte through the whole file engine, with the table entries of the
// worked examples standing in for a built schedule.
TEST_P(FileEngineWorkedValue, OneByteFileBothWays) {
    const WorkedValue& row = GetParam();
    TempDir dir;
    const std::string path = dir.Write("one", std::string(1, static_cast<char>(row.plain)));

    // Settings stay as a default Session has them, without the checksum, so the trailer is the
    // 21-byte tag alone.
    Session s;
    s.context.chained = row.chained;
    s.context.encodingFormat =
        row.member == Member::Text ? EncodingFormat::Ascii : EncodingFormat::Binary;
    s.schedule.params = ParamsOf(row.member);
    // A one-byte file uses just entries 0 and 501. The rest only need a defined value.
    s.schedule.table.fill(1);
    s.schedule.table[501] = row.start;
    s.schedule.table[0] = row.entry0;
    // Encoding overwrites entry 0, so decoding needs this copy to start from the same table.
    const auto initial = s.schedule.table;

    Encode(row.member, s, path);
    const std::string encrypted = ReadAll(path);
    ASSERT_EQ(encrypted.size(), 1u + 21u);
    EXPECT_EQ(static_cast<unsigned char>(encrypted[0]), row.cipher);
    EXPECT_EQ(s.schedule.table[0], row.entry0After);

    s.schedule.table = initial;
    // Worked backwards, BinaryPlain gives 5 - 7 = -2, raised by 256 to 254; BinaryChained gives
    // 248 - 250 = -2, again 254; TextPlain gives 117 - 90 = 27, below 32, raised by 95 to 122.
    Decode(row.member, s, path, 21);
    EXPECT_EQ(ReadAll(path), std::string(1, static_cast<char>(row.plain)));
    EXPECT_EQ(s.schedule.table[0], row.entry0After);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FileEngineWorkedValue,
    ::testing::Values(
        // 254 + 7 = 261 wraps to 5; n = 7 + 250 = 257 folds by 255 to 2.
        WorkedValue{"BinaryPlain", Member::Binary, false, 7, 250, 0xFE, 0x05, 2},
        // t = 250: 504 - 256 = 248; s = 257; (250 + 248 + 257) mod 256 = 243.
        WorkedValue{"BinaryChained", Member::Binary, true, 7, 250, 0xFE, 0xF8, 243},
        // "z" (122) + 90 = 212 wraps by 95 to 117, "u"; n = 90 + 5 = 95 folds by 94 to 1.
        WorkedValue{"TextPlain", Member::Text, false, 90, 5, 'z', 'u', 1}),
    test::RowName{});

// --- Round trips over generated data --------------------------------------

struct RoundTrip {
    std::string name;
    Member member;
    bool chained;
    std::size_t length;
    // Small windows, larger than what is held at once: every window is
    // hashed ahead and read again in stretches, through the last short one.
    // 1: stretches of two pieces, the second short, cut in halves inside the
    // hashing's pieces; 2: stretches of three pieces, cut one to two. With a
    // journal: 3, as 2 with one window kept open behind each checkpoint (the
    // stretch being written is done before the checkpoint passes it); 4, as
    // 2 with each stretch written before the next is read. Stretches of four
    // pages, read again in parts by as many threads: 5, pieces of a page, in
    // three parts (two pages, one and one), with a journal; 6, pieces of
    // three pages, in two parts, so that the hashing's pieces cross the
    // stretches' starts and the last stretch of a window is one piece and a
    // bit.
    int hashedAhead = 0;
};

// Shrinks the session's window, chunk and block sizes so that a file of 300001 bytes already spans
// several windows. With 4096-byte pages, a window of 16 pages is 65536 bytes: four full windows
// and a last one of 37857 bytes. Call it for the encoding and the decoding session alike, before
// the engine runs.
void PaceForHashingAhead(Session& s, int pacing, const TempDir& dir) {
    s.pacing.pagesPerWindow = pacing == 1 ? 8 : 16;
    s.pacing.pagesPerChunk = pacing == 1 ? 3 : pacing >= 5 ? 9 : 5;
    s.pacing.blockSize = pacing == 5 ? 4096 : pacing == 6 ? 12288 : 5000;
    // Pacings 3, 4 and 5 keep a journal, in the test's own directory; 1, 2 and 6 run without one.
    if (pacing >= 3 && pacing <= 5) s.journal.emplace(dir.File("journal"));
    if (pacing == 3) s.pacing.windowsPerCheckpoint = 1;
    if (pacing == 4) s.pacing.writeBehind = false;
}

class FileEngineRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// The same length and seed give the same data, so a failing row can be repeated.
std::string SampleData(Member m, std::size_t length, std::uint32_t seed) {
    std::string data = test::RandomBytes(length, seed);
    if (m == Member::Text) {
        // Mostly printable, with line breaks, tabs and high bytes mixed in.
        for (std::size_t k = 0; k < data.size(); ++k) {
            const auto b = static_cast<unsigned char>(data[k]);
            // Three of the sixteen remainders give bytes the text engine must skip, so about 13 in
            // 16 bytes are enciphered and runs of both kinds alternate irregularly.
            switch (b % 16) {
                case 0:
                    data[k] = '\n';
                    break;
                case 1:
                    data[k] = static_cast<char>(0xC3);
                    break;
                case 2:
                    data[k] = '\t';
                    break;
                default:
                    // Stays within 32..126: b = 94 gives 32 + 94 = 126, the top, and b = 95 gives
                    // 32 + 0 = 32, the bottom.
                    data[k] = static_cast<char>(32 + b % 95);
            }
        }
    }
    return data;
}

TEST_P(FileEngineRoundTrip, MatchesTheReferenceAndRestoresExactly) {
    const RoundTrip& row = GetParam();
    TempDir dir;
    const std::string plain =
        SampleData(row.member, row.length, static_cast<std::uint32_t>(7 + row.length));
    const std::string path = dir.Write("data.bin", plain);

    Session s = Prepared(row.member, row.chained);
    if (row.hashedAhead != 0) PaceForHashingAhead(s, row.hashedAhead, dir);
    // Must be computed before Encode, which uses up the table. PlainTable hands the reference its
    // own copy, so the session's table is still fresh for the engine.
    const std::string expected = test::ReferenceTransform(
        test::PlainTable(s.schedule.table), ParamsOf(row.member), row.chained, true, plain);
    Encode(row.member, s, path);

    const std::string encrypted = ReadAll(path);
    const std::string tag = row.member == Member::Text
                                ? (row.chained ? "ASC+Encode_Tarn-Wheel" : "ASC_Encode_Tarn-Wheel")
                                : (row.chained ? "BIN+Encode_Tarn-Wheel" : "BIN_Encode_Tarn-Wheel");
    // 6 bytes of "ChkSum", 5 of check string and 21 of tag make 32. The size is asserted first
    // because the substr calls below depend on it.
    ASSERT_EQ(encrypted.size(), plain.size() + 32);
    // Compared inside EXPECT_TRUE so that a mismatch prints one line and not the whole file twice.
    EXPECT_TRUE(encrypted.substr(0, plain.size()) == expected) << "data differs from reference";
    EXPECT_EQ(encrypted.substr(plain.size()), "ChkSum" + s.schedule.checkString + tag);
    // Very short data may come out equal to its plain form: an empty file does for certain, and a
    // single byte does when its key value is 0 or the text engine skips it.
    if (row.length > 100) {
        EXPECT_NE(encrypted.substr(0, plain.size()), plain);
    }

    ProcessingContext detected;
    DetectEncodingFormat(detected, path);
    EXPECT_EQ(detected.trailerLength, 32);
    EXPECT_EQ(detected.chained, row.chained);

    // Building with the opposite flag does no harm to the schedule, because BuildKeySchedule is
    // not handed the context. The flag matters only once Decode runs, so it can be corrected
    // afterwards.
    Session d = Prepared(row.member, !row.chained);  // detection's flag decides, as in the driver
    d.context.chained = detected.chained;
    if (row.hashedAhead != 0) PaceForHashingAhead(d, row.hashedAhead, dir);
    Decode(row.member, d, path, detected.trailerLength);
    EXPECT_TRUE(ReadAll(path) == plain) << "decryption did not restore the file";
}

// Yields 32 rows for eight lengths, two members and two modes, then 24 more for the six pacings.
// The names must stay unique and use only letters, digits and underscores, as GoogleTest requires
// of parameter names.
std::vector<RoundTrip> RoundTripRows() {
    std::vector<RoundTrip> rows;
    // The lengths sit on the edges: one byte either side of 30000, the step in which progress is
    // reported, two such blocks, an uneven length, and 502, after which the table index has just
    // returned to 0.
    const std::pair<const char*, std::size_t> lengths[] = {
        {"Empty", 0},          {"One", 1},           {"Block_1", 29999}, {"Block", 30000},
        {"BlockPlus1", 30001}, {"TwoBlocks", 60000}, {"Odd", 74531},     {"Table", 502}};
    for (const auto& [label, length] : lengths) {
        for (Member m : {Member::Binary, Member::Text}) {
            for (bool chained : {false, true}) {
                rows.push_back({std::string(m == Member::Text ? "Text" : "Binary") +
                                    (chained ? "Chained" : "Plain") + label,
                                m, chained, length});
            }
        }
    }
    for (Member m : {Member::Binary, Member::Text}) {
        for (bool chained : {false, true}) {
            for (const int pacing : {1, 2, 3, 4, 5, 6}) {
                const char* const pacingName[] = {"",
                                                  "ThreePieces",
                                                  "OneWindowKept",
                                                  "WrittenBeforeRead",
                                                  "ReadAgainInParts",
                                                  "PartsAcrossPieces"};
                // pacingName is read at pacing - 1, so pacing 1 adds no suffix and pacing 6 takes
                // the sixth entry. A new pacing needs an entry here as well.
                rows.push_back({std::string(m == Member::Text ? "Text" : "Binary") +
                                    (chained ? "Chained" : "Plain") + "HashedAhead" +
                                    pacingName[pacing - 1],
                                m, chained, 300001, pacing});
            }
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Lengths, FileEngineRoundTrip, ::testing::ValuesIn(RoundTripRows()),
                         test::RowName{});

// An empty file leaves nothing on disk but the trailer, so its whole content can be compared. The
// parts come in the order carriage return and index sequence, "ChkSum" with the check string, then
// the tag; with all of them that is 57 + 11 + 21 = 89 bytes.
TEST(FileEngine, TrailerFollowsImportFormatAndChecksumOption) {
    TempDir dir;
    const std::string sequence = "1      22     333    4444   55555  666666 77777770      ";
    ASSERT_EQ(sequence.size(), 56u);
    struct Row {
        Member member;
        EncodingFormat format;
        std::uint8_t appendChecksum;
        std::string expectedTail;  // without the check string
    };
    const Row rows[] = {
        {Member::Binary, EncodingFormat::BinaryImport, 1, "\r" + sequence + "ChkSum"},
        {Member::Binary, EncodingFormat::BinaryImport, 0, "\r" + sequence},
        {Member::Text, EncodingFormat::AsciiImport, 1, "\r" + sequence + "ChkSum"},
        {Member::Text, EncodingFormat::AsciiImport, 0, "\r" + sequence},
        // An import word of another member writes no import block.
        {Member::Text, EncodingFormat::BinaryImport, 0, ""},
        {Member::Binary, EncodingFormat::Binary, 0, ""},
    };
    for (const Row& row : rows) {
        const std::string path = dir.Write("empty", "");
        Session s = Prepared(row.member, false);
        s.context.encodingFormat = row.format;
        s.context.indexSequence = sequence;
        s.settings.appendChecksum = row.appendChecksum;
        Encode(row.member, s, path);
        // Whether the tag says Import is read off the expected tail, not off the format: the Text
        // row with BinaryImport has no import block and so expects the plain "Encode" tag.
        const bool import = row.expectedTail.starts_with("\r");
        const std::string tag = std::string(row.member == Member::Text ? "ASC" : "BIN") + "_" +
                                (import ? "Import" : "Encode") + "_Tarn-Wheel";
        std::string expected = row.expectedTail;
        // The check string is known only once the schedule is built, so the rows cannot hold it
        // and it is added here.
        if (row.appendChecksum == 1) expected += s.schedule.checkString;
        EXPECT_EQ(ReadAll(path), expected + tag);
    }
}

// --- Properties of the two members ----------------------------------------

TEST(FileEngine, TextEngineLeavesOtherBytesAndDoesNotAdvanceOnThem) {
    TempDir dir;
    const std::string printable = "Hello, World! 0123456789 ~{}[]";
    std::string mixed;
    // The explicit length 6 keeps the closing zero byte, which a C string would drop. Each
    // printable character thus ends a group of seven, and 0x7f tests the first value above the
    // range.
    for (char c : printable) mixed += std::string("\r\n\t\x7f\xff\x00", 6) + c;
    for (bool chained : {false, true}) {
        const std::string a = dir.Write("a", printable);
        const std::string b = dir.Write("b", mixed);
        // Both sessions start from equal schedules, so the printable bytes of the two files can
        // match only if skipped bytes consume no table entry and leave the chaining sum alone.
        Session sa = Prepared(Member::Text, chained);
        EncodeTextFile(sa, a, EngineOptionsOf(sa));
        Session sb = Prepared(Member::Text, chained);
        EncodeTextFile(sb, b, EngineOptionsOf(sb));
        const std::string ea = ReadAll(a).substr(0, printable.size());
        const std::string eb = ReadAll(b).substr(0, mixed.size());
        std::string printedOfB;
        for (std::size_t k = 0; k < eb.size(); ++k) {
            // Positions 0 to 5 of each group of seven are the skipped bytes, position 6 the
            // enciphered one.
            if (k % 7 < 6) {
                EXPECT_EQ(eb[k], mixed[k]) << "byte " << k << " outside 32..126 changed";
            } else {
                printedOfB += eb[k];
            }
        }
        EXPECT_EQ(printedOfB, ea);
        for (const char c : ea) EXPECT_TRUE(c >= 32 && c <= 126);
    }
}

// With no byte in 32..126 the data passes through as it is, even in chained mode. The trailer is
// still appended, so only the first eight bytes are compared.
TEST(FileEngine, FileOfOnlyNonPrintableBytesIsUnchangedByTheTextEngine) {
    TempDir dir;
    const std::string data("\r\n\r\n\t\x80\xfe\x7f", 8);
    const std::string path = dir.Write("breaks", data);
    Session s = Prepared(Member::Text, true);
    EncodeTextFile(s, path, EngineOptionsOf(s));
    EXPECT_EQ(ReadAll(path).substr(0, data.size()), data);
}

// Encrypts data and returns the enciphered bytes only.
std::string Encipher(Member m, bool chained, const std::string& data) {
    // A new directory and a new schedule for each call leave the data as the only difference
    // between two results.
    TempDir dir;
    const std::string path = dir.Write("x", data);
    Session s = Prepared(m, chained);
    Encode(m, s, path);
    return ReadAll(path).substr(0, data.size());
}

// In plain mode the running value is built from the table alone, so a changed byte cannot reach
// its neighbours. At 1234 both inputs have the same value added modulo 256, so different bytes
// must give different results.
TEST(FileEngine, PlainModeChangesOnlyTheChangedByte) {
    const std::string a = test::RandomBytes(5000, 1);
    std::string b = a;
    b[1234] = static_cast<char>(b[1234] ^ 0x5A);
    const std::string ea = Encipher(Member::Binary, false, a);
    const std::string eb = Encipher(Member::Binary, false, b);
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (k == 1234) {
            EXPECT_NE(ea[k], eb[k]);
        } else {
            EXPECT_EQ(ea[k], eb[k]) << "byte " << k;
        }
    }
}

// The byte at p goes into its table entry, which is next read 502 bytes later; until then neither
// the chaining sum nor another entry has seen the change. At p + 502 the changed entry alters the
// output and also enters the sum, which then alters each entry written from there on. Those are
// read a lap later, from p + 1004, where the difference becomes general.
TEST(FileEngine, ChainedModeSpreadsAChangeEvery502Bytes) {
    const std::size_t p = 100;
    const std::string a = test::RandomBytes(6000, 2);
    std::string b = a;
    b[p] = static_cast<char>(b[p] ^ 0x01);
    const std::string ea = Encipher(Member::Binary, true, a);
    const std::string eb = Encipher(Member::Binary, true, b);
    EXPECT_EQ(ea.substr(0, p), eb.substr(0, p));
    EXPECT_NE(ea[p], eb[p]);
    // The 501 bytes between two uses of the same entry are still untouched: 101 to 601 here, with
    // 602 the next to differ.
    EXPECT_EQ(ea.substr(p + 1, 501), eb.substr(p + 1, 501));
    EXPECT_NE(ea[p + 502], eb[p + 502]);
    // The sum has changed by now, but these bytes use entries written in the lap before, so they
    // still agree.
    EXPECT_EQ(ea.substr(p + 503, 501), eb.substr(p + 503, 501));
    std::size_t differing = 0;
    for (std::size_t k = p + 1004; k < a.size(); ++k) differing += ea[k] != eb[k];
    // 4896 bytes remain and more than 4406 must differ. If equality is a 1 in 256 chance, about
    // 4877 will, so the bound leaves ample room.
    EXPECT_GT(differing, (a.size() - p - 1004) * 9 / 10);  // equal only by chance
}

TEST(FileEngine, MembersDoNotMix) {
    TempDir dir;
    const std::string plain = SampleData(Member::Text, 3000, 3);
    const std::string path = dir.Write("x", plain);
    Session s = Prepared(Member::Binary, false);
    EncodeBinaryFile(s, path, EngineOptionsOf(s));
    Session d = Prepared(Member::Text, false);
    // The decoder is told the trailer length and must run through without an exception although
    // the tag says BIN. Choosing the right member is up to the caller, which learns it from
    // detection.
    DecodeTextFile(d, path, 32, EngineOptionsOf(d));
    EXPECT_NE(ReadAll(path), plain);
}

// Callers depend on this: a session that has processed one file cannot process the next without
// rebuilding or restoring its table.
TEST(FileEngine, ConsumesTheSchedule) {
    TempDir dir;
    const std::string path = dir.Write("x", std::string(1000, 'q'));
    Session s = Prepared(Member::Binary, false);
    const auto before = s.schedule.table;
    EncodeBinaryFile(s, path, EngineOptionsOf(s));
    EXPECT_NE(s.schedule.table, before);
}

// --- Progress -------------------------------------------------------------

TEST(FileEngine, ReportsProgressPerBlockAndOnceFinished) {
    TempDir dir;
    const std::string path = dir.Write("x", std::string(65000, 'a'));
    // Declared before the session, which keeps only a pointer to it, so that it outlives that
    // pointer.
    test::RecordingProgress progress;
    Session s = Prepared(Member::Binary, false);
    s.progress = &progress;
    EncodeBinaryFile(s, path, EngineOptionsOf(s));
    // A report of 0 comes first, then one after each full block of 30000, and the short last block
    // of 5000 brings it to 65000. The trailer is not counted.
    EXPECT_THAT(progress.done, ::testing::ElementsAre(0, 30000, 60000, 65000));
    EXPECT_EQ(progress.total, 65000);
    EXPECT_EQ(progress.finished, 1);
}

// --- Refusals of the file layer -------------------------------------------

TEST(FileEngine, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    const std::string fifo = dir.File("pipe");
    // Nobody has the pipe's other end open, so an engine that opened it in a blocking way for one
    // direction would hang here rather than fail.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Session s = Prepared(Member::Binary, false);
    for (const std::string& path : {fifo, std::string("/dev/null"), dir.path()}) {
        try {
            EncodeBinaryFile(s, path, EngineOptionsOf(s));
            ADD_FAILURE() << path << " was processed";
        } catch (const FileError& e) {
            EXPECT_THAT(e.what(), HasSubstr("only regular files are processed")) << path;
            EXPECT_EQ(e.path(), path);
        }
    }
}

TEST(FileEngine, RefusesAFileLockedByAnotherProgram) {
    TempDir dir;
    const std::string path = dir.Write("locked", "data");
    // An flock lock belongs to the open file description, so this separate open conflicts with the
    // engine's own even within one process. It is held during the call, so an engine that waited
    // for the lock would never return.
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    Session s = Prepared(Member::Binary, false);
    try {
        EncodeBinaryFile(s, path, EngineOptionsOf(s));
        ADD_FAILURE() << "a locked file was processed";
    } catch (const FileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("in use by another program"));
    }
    close(fd);
    EXPECT_EQ(ReadAll(path), "data");
}

// Three bytes less a trailer of four would put the end of the data at -1. The refusal has to come
// before the file is changed, as the last check confirms.
TEST(FileEngine, DecoderRefusesATrailerLongerThanTheFile) {
    TempDir dir;
    const std::string path = dir.Write("short", "abc");
    Session s = Prepared(Member::Binary, false);
    EXPECT_THROW(DecodeBinaryFile(s, path, 4, EngineOptionsOf(s)), FileError);
    EXPECT_EQ(ReadAll(path), "abc");
}

// --- Real failures on a small file system ---------------------------------

class FileEngineOnSmallDisk : public ::testing::Test {
  protected:
    void Mount(std::uint64_t bytes) {
        std::string reason;
        if (!dir_.MountTmpfs(bytes, &reason)) GTEST_SKIP() << reason;
    }
    // Fills the file system up with a filler file.
    void Fill() {
        const std::string filler = dir_.File("filler");
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::string chunk(4096, 'f');
        // Large writes take up most of the space quickly and stop at the first that writes
        // nothing; single bytes then use up what is left.
        while (write(fd, chunk.data(), chunk.size()) > 0) {
        }
        const char one = 'f';
        while (write(fd, &one, 1) > 0) {
        }
        close(fd);
    }
    // Encrypts path, which must fail with a message that says each of says.
    static void EncodeFails(Session& s, const std::string& path,
                            std::initializer_list<const char*> says) {
        // Only FileError counts as the expected failure; another exception type escapes and fails
        // the test.
        try {
            EncodeBinaryFile(s, path, EngineOptionsOf(s));
            ADD_FAILURE() << "encryption succeeded without the room it needs";
        } catch (const FileError& e) {
            for (const char* part : says) EXPECT_THAT(e.what(), HasSubstr(part));
        }
    }
    TempDir dir_;
};

TEST_F(FileEngineOnSmallDisk, FullDiskRefusesTheFileUntouched) {
    Mount(256 * 1024);
    const std::string plain = test::RandomBytes(8192, 4);  // whole pages: no slack after it
    const std::string path = dir_.Write("victim", plain);
    // Must come after the victim is written, which needs its two pages first. The 32-byte trailer
    // would then need a third page, and none is left.
    Fill();
    Session s = Prepared(Member::Binary, true);
    // The wording matters: this message belongs to a file whose data was not touched, while a
    // failure after data was written says "restored".
    EncodeFails(s, path, {"No space left on device", "The file is unchanged"});
    EXPECT_TRUE(ReadAll(path) == plain);
    ProcessingContext c;
    DetectEncodingFormat(c, path);
    // Finding no encoding shows that no part of a trailer stayed behind.
    EXPECT_EQ(c.encodingFormat, EncodingFormat::Nonencoded);
}

// A sparse file larger than the free space: overwriting its holes needs new
// pages, so the disk fills in the middle of the file, after blocks have
// already been enciphered. The larger file is hashed ahead and written
// stretch by stretch; the smaller one is held whole and goes out with its
// trailer in one write, which fails part-way.
TEST_F(FileEngineOnSmallDisk, SpaceFailureMidFileRestoresTheOriginal) {
    Mount(512 * 1024);
    for (const std::int64_t size : {std::int64_t{2 * 1024 * 1024}, std::int64_t{640 * 1024}}) {
        for (bool chained : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (chained ? " chained" : " plain"));
            const std::string path = dir_.File("sparse");
            {
                const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                ASSERT_GE(fd, 0);
                // Extending by ftruncate allocates no data pages, which is how 2 MiB or 640 KiB
                // fit in a file system of 512 KiB.
                ASSERT_EQ(ftruncate(fd, size), 0);
                close(fd);
            }
            Session s = Prepared(Member::Binary, chained);
            EncodeFails(s, path, {"No space left on device", "restored and is unchanged"});
            // The exact size rules out a partly written trailer, and the content check below
            // covers the enciphered blocks that had to be put back.
            EXPECT_EQ(test::SizeOf(path), size);
            EXPECT_TRUE(ReadAll(path) == std::string(static_cast<std::size_t>(size), '\0'))
                << "original bytes not intact";
            // Frees the pages that writing into the holes allocated, so that each round begins
            // with the same free space.
            ASSERT_EQ(unlink(path.c_str()), 0);
        }
    }
}

// The same for decryption: the trailer stays until the data is restored, and
// a failure leaves the file encrypted as it was.
TEST_F(FileEngineOnSmallDisk, SpaceFailureWhileDecryptingLeavesItEncrypted) {
    Mount(512 * 1024);
    const std::string path = dir_.File("sparse.enc");
    const std::string tag = "BIN_Encode_Tarn-Wheel";
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Writing the tag at offset 2 MiB leaves a hole before it, so the file is 2 MiB of zeros
        // to decipher plus a 21-byte trailer without a checksum.
        ASSERT_EQ(pwrite(fd, tag.data(), tag.size(), 2 * 1024 * 1024), 21);
        close(fd);
    }
    // The comparison covers the tag too: a file whose data is still enciphered but whose trailer
    // is gone could no longer be recognised.
    const std::string before = ReadAll(path);
    Session s = Prepared(Member::Binary, false);
    try {
        DecodeBinaryFile(s, path, 21, EngineOptionsOf(s));
        ADD_FAILURE() << "decryption succeeded beyond the disk's size";
    } catch (const FileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("restored and is unchanged"));
    }
    EXPECT_TRUE(ReadAll(path) == before);
}

TEST_F(FileEngineOnSmallDisk, ReadOnlyFileIsRefusedUnchanged) {
    Mount(256 * 1024);
    const std::string path = dir_.Write("ro", "some plain text");
    std::string reason;
    // A read-only mount stops even a superuser, whom the file's permission bits would not.
    if (!dir_.RemountReadOnly(true, &reason)) GTEST_SKIP() << reason;
    Session s = Prepared(Member::Text, false);
    try {
        EncodeTextFile(s, path, EngineOptionsOf(s));
        ADD_FAILURE() << "a read-only file was processed";
    } catch (const FileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Read-only file system"));
    }
    EXPECT_EQ(ReadAll(path), "some plain text");
    // Makes the mount writable again, since files on a read-only one cannot be deleted.
    dir_.RemountReadOnly(false, nullptr);
}

// --- Beyond 2 GiB ---------------------------------------------------------

// A sparse file a little over 2^31 bytes: positions past 2^31 must be read,
// written and cut like any other. In plain mode the key stream does not depend
// on the data, so the enciphered zeros past the boundary are the key stream
// itself and can be checked against the reference.
TEST(FileEngineLargeFile, EncryptsAndDecryptsPast2GiB) {
    TempDir dir;
    const std::string path = dir.File("large");
    // 2147553649 bytes, 70001 more than a signed 32-bit offset can count up to from zero, so data,
    // trailer and cut all lie past that limit.
    const std::int64_t size = (std::int64_t{1} << 31) + 70001;
    const std::string marker = "end of a large file";
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        ASSERT_EQ(
            pwrite(fd, marker.data(), marker.size(), size - static_cast<off_t>(marker.size())),
            static_cast<ssize_t>(marker.size()));
        close(fd);
    }
    Session s = Prepared(Member::Binary, false);
    // The async task reads this copy, not the session's table, which the engine is rewriting at
    // the same time. It is declared before the future, whose destructor waits for the task, so the
    // reference stays valid even if an assertion returns early.
    const auto initial = s.schedule.table;

    // The reference key stream at the probe, worked out while the engine runs.
    const std::int64_t probe = (std::int64_t{1} << 31) + 12345;
    auto expectedAtProbe = std::async(std::launch::async, [&initial, probe] {
        auto table = initial;
        std::int64_t n = table[501];
        std::size_t i = 0;
        std::string stream;
        for (std::int64_t k = 0; k < probe + 64; ++k) {
            // The value is taken before the update, as the engine does: byte k is enciphered with
            // the running value left by byte k - 1. It never exceeds 255, so adding it to zero
            // needs no wrap.
            if (k >= probe) stream += static_cast<char>(n);  // enciphered zero = n
            n += table[i];
            // Folds by 255, not 256, and only above 255: 7 + 250 = 257 becomes 2, while 255 itself
            // stays.
            if (n > 255) n -= 255;
            table[i] = static_cast<std::int32_t>(n);
            if (++i > 501) i = 0;
        }
        return stream;
    });
    EncodeBinaryFile(s, path, EngineOptionsOf(s));
    EXPECT_EQ(test::SizeOf(path), size + 32);
    const std::string expected = expectedAtProbe.get();

    {
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        std::string got(64, '\0');
        ASSERT_EQ(pread(fd, got.data(), got.size(), probe), 64);
        EXPECT_TRUE(got == expected) << "key stream differs past 2^31";
        char tail[32];
        ASSERT_EQ(pread(fd, tail, sizeof tail, size), 32);
        // Skips the 6 bytes of "ChkSum" and the 5 of check string, 11 in all, to reach the tag.
        EXPECT_EQ(std::string(tail + 11, 21), "BIN_Encode_Tarn-Wheel");
        close(fd);
    }

    ProcessingContext c;
    DetectEncodingFormat(c, path);
    EXPECT_EQ(c.encodingFormat, EncodingFormat::Binary);
    EXPECT_EQ(c.currentFileSize, size + 32);
    // Encoding used up the table; decoding needs the same starting state. The mode needs no
    // change, since the session is plain already.
    s.schedule.table = initial;
    DecodeBinaryFile(s, path, c.trailerLength, EngineOptionsOf(s));
    EXPECT_EQ(test::SizeOf(path), size);
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string tail(marker.size(), '\0');
    // The marker must again be the very last bytes, which fails if the cut is off by even one
    // byte.
    ASSERT_EQ(pread(fd, tail.data(), tail.size(), size - static_cast<off_t>(marker.size())),
              static_cast<ssize_t>(marker.size()));
    EXPECT_EQ(tail, marker);
    unsigned char zeros[64];
    ASSERT_EQ(pread(fd, zeros, sizeof zeros, probe), 64);
    // Zeros here show that data past 2^31 was deciphered in its place, which the marker at the end
    // alone would not prove.
    for (unsigned char z : zeros) EXPECT_EQ(z, 0);
    close(fd);
}

}  // namespace
}  // namespace tw
