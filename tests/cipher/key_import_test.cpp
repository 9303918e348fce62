/*
 * Checks how eight byte positions in a key file become an eight-character password, and how those
 * positions travel with the encrypted item. On encryption the import draws positions from a random
 * generator, looks up the key byte at each one, folds it into a character and records the
 * positions as 56 characters of text. On decryption it reads that text back from the item and
 * looks up the same bytes. The fixtures share one Session, whose context carries the input and
 * receives the results. A refusal of one item comes back as a value and sets skip, while an
 * unusable key file can raise FileError.
 */
#include "cipher/key_import.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "cipher/index_sequence.h"
#include "files/file_error.h"
#include "session/session.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using test::TempDir;
using ::testing::HasSubstr;

// --- The stored form of the positions -------------------------------------

TEST(IndexSequence, FieldsAreLeftAlignedAndSevenWide) {
    // 1234567, 9999999 and 10 run together in the text because a seven-digit number leaves no
    // padding. The reader therefore has to cut by width, never at spaces.
    const std::string text = FormatIndexSequence({0, 5, 42, 1234567, 9999999, 10, 100, 0});
    EXPECT_EQ(text, "0      5      42     1234567999999910     100    0      ");
    EXPECT_EQ(text.size(), 56u);
}

// One spelling of a field and what reading it gives; an empty value means the whole sequence is
// refused. The field must be exactly seven characters, or the fields behind it would shift.
struct FieldCase {
    const char* name;
    std::string field;  // the first field; the other seven read "1"
    std::optional<std::int32_t> value;
};

class IndexSequenceField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(IndexSequenceField, ReadsBackOrRefuses) {
    const FieldCase& row = GetParam();
    std::string text = row.field;
    // Seven more fields of seven characters bring the text to the full 56.
    for (int k = 1; k < 8; ++k) text += "1      ";
    const auto positions = ParseIndexSequence(text);
    if (!row.value) {
        EXPECT_FALSE(positions.has_value());
    } else {
        ASSERT_TRUE(positions.has_value());
        EXPECT_EQ((*positions)[0], *row.value);
        // The last field still reads 1, so an odd first field has not moved the cuts behind it.
        EXPECT_EQ((*positions)[7], 1);
    }
}

// Blanks and control characters are trimmed at both ends of a field, but a gap between digits is
// refused. A sign is accepted only with a digit after it, so a negative number gets through here
// and has to be caught later, against the key file.
INSTANTIATE_TEST_SUITE_P(Fields, IndexSequenceField,
                         ::testing::Values(FieldCase{"Zero", "0      ", 0},
                                           FieldCase{"Padded", "  42   ", 42},
                                           FieldCase{"SevenDigits", "9999999", 9999999},
                                           FieldCase{"Plus", "+17    ", 17},
                                           FieldCase{"Minus", "-3     ", -3},
                                           FieldCase{"ControlCharsTrimmed", "\t12\r   ", 12},
                                           FieldCase{"Blank", "       ", std::nullopt},
                                           FieldCase{"InnerSpace", "4 2    ", std::nullopt},
                                           FieldCase{"Letters", "12a    ", std::nullopt},
                                           FieldCase{"SignOnly", "-      ", std::nullopt}),
                         test::RowName{});

TEST(IndexSequence, TextEndsAtItsFirstZeroByte) {
    std::string text = FormatIndexSequence({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_TRUE(ParseIndexSequence(text).has_value());
    // Index 30 lies in the fifth field, which covers 28 to 34. Ending the text there leaves the
    // sixth to eighth fields without content, so the sequence is refused although the string still
    // holds 56 characters.
    text[30] = '\0';
    EXPECT_FALSE(ParseIndexSequence(text).has_value());
    EXPECT_FALSE(ParseIndexSequence(text.substr(0, 49)).has_value());  // last field missing
}

// --- File variant ----------------------------------------------------------

class KeyImportForFile : public ::testing::Test {
  protected:
    // Only the paths are set here and neither file is created. A test that needs a key file or a
    // target has to write it first.
    KeyImportForFile() {
        session_.context.keyFilePath = dir_.File("key");
        session_.context.currentFile = dir_.File("target");
    }
    void WriteKey(const std::string& bytes) { test::WriteAll(session_.context.keyFilePath, bytes); }

    // A key file whose byte at k is k mod 251, so each position gives a known byte.
    std::string PatternKey(std::size_t length) {
        std::string key(length, '\0');
        // The pattern repeats after 251 bytes, so positions 0 and 251 give the same byte while
        // neighbouring positions differ.
        for (std::size_t k = 0; k < length; ++k) key[k] = static_cast<char>(k % 251);
        WriteKey(key);
        return key;
    }

    // The expected folding of a key byte into a password character, written out independently of
    // the import. Bytes 32 to 127 stay as they are; the others land in the same range, for example
    // 200 % 96 + 32 = 40, which is '('. Several bytes can share a character: 0 and 32 both give a
    // space.
    static char Mapped(unsigned char b) {
        return static_cast<char>(b < 32 || b > 127 ? b % 96 + 32 : b);
    }

    TempDir dir_;
    Session session_;
    // What the last import said when it refused the item.
    std::optional<KeyImportRefusal> refusal_;
};

TEST_F(KeyImportForFile, EncryptDrawsPositionsBelowTheBlockCount) {
    // 6417 bytes make 50 whole blocks of 128; the 17 bytes left over do not count.
    const std::string key = PatternKey(128 * 50 + 17);
    session_.context.operation = "encrypt";
    session_.context.encodingFormat = EncodingFormat::Binary;
    session_.context.importCounter = 6;
    session_.generator.state = 123456789;

    RandomGenerator reference{123456789};
    IndexPositions expected{};
    std::string password;
    for (auto& p : expected) {
        // The bound is the block count plus the import counter, which has already gone from 6 to
        // 7. Draws of 50 to 56 wrap round to 0 to 6, so the result stays below 50. The position
        // then serves as a byte index, not a block index, so the password comes from the first 50
        // bytes of the key file.
        p = static_cast<std::int32_t>(reference.Draw(50 + 7) % 50);
        password += Mapped(static_cast<unsigned char>(key[static_cast<std::size_t>(p)]));
    }

    refusal_ = ImportKeyForFile(session_);
    EXPECT_FALSE(session_.context.skip);
    EXPECT_EQ(session_.context.importCounter, 7);
    EXPECT_EQ(session_.context.indexPositions, expected);
    EXPECT_EQ(session_.context.indexSequence, FormatIndexSequence(expected));
    EXPECT_EQ(session_.context.password, password);
    EXPECT_EQ(session_.context.encodingFormat, EncodingFormat::BinaryImport);
    // Equal states mean that the import advanced the generator just as the eight reference draws
    // did.
    EXPECT_EQ(session_.generator.state, reference.state);
    EXPECT_FALSE(refusal_.has_value());
}

TEST_F(KeyImportForFile, EncryptTurnsTheFormatIntoItsImportWord) {
    PatternKey(300);
    // Nonencoded has no import word of its own and shares the one of Ascii.
    const std::pair<EncodingFormat, EncodingFormat> rows[] = {
        {EncodingFormat::Binary, EncodingFormat::BinaryImport},
        {EncodingFormat::Mail, EncodingFormat::MailImport},
        {EncodingFormat::Ascii, EncodingFormat::AsciiImport},
        {EncodingFormat::Nonencoded, EncodingFormat::AsciiImport},
    };
    session_.context.operation = "encrypt";
    for (const auto& [before, after] : rows) {
        // Set anew for each row, because the import before it has overwritten the format.
        session_.context.encodingFormat = before;
        refusal_ = ImportKeyForFile(session_);
        EXPECT_EQ(session_.context.encodingFormat, after) << FormatWord(before);
    }
}

TEST_F(KeyImportForFile, CounterRunsTo65000AndStartsAgainAt1) {
    PatternKey(300);
    session_.context.operation = "decrypt";  // counts too
    session_.context.importCounter = 64999;
    // 100 characters are enough for the import to find 56 characters at 77 from the end. The
    // counter is all that is checked here.
    test::WriteAll(session_.context.currentFile, std::string(100, '0'));
    refusal_ = ImportKeyForFile(session_);
    EXPECT_EQ(session_.context.importCounter, 65000);
    refusal_ = ImportKeyForFile(session_);
    EXPECT_EQ(session_.context.importCounter, 1);
}

// A key byte and the character it must turn into.
struct KeyByteCase {
    unsigned char byte;
    char character;
};

class KeyCharacterMapping : public KeyImportForFile,
                            public ::testing::WithParamInterface<KeyByteCase> {};

// A key file of 200 bytes has one block, so every position is 0.
TEST_P(KeyCharacterMapping, FoldsBytesOutside32To127) {
    std::string key(200, 'k');
    // Only byte 0 varies. Had any other position been drawn, a 'k' would show up in the password.
    key[0] = static_cast<char>(GetParam().byte);
    WriteKey(key);
    session_.context.operation = "encrypt";
    refusal_ = ImportKeyForFile(session_);
    std::string allZero;
    for (int k = 0; k < 8; ++k) allZero += "0      ";
    EXPECT_EQ(session_.context.indexSequence, allZero);
    EXPECT_EQ(session_.context.password, std::string(8, GetParam().character));
}

// The rows sit on both sides of the limits: 31 becomes 31 + 32 = 63, '?', while 32 and 127 stay
// unchanged, and 128 becomes 32 + 32 = 64, '@'.
INSTANTIATE_TEST_SUITE_P(Bytes, KeyCharacterMapping,
                         ::testing::Values(KeyByteCase{0, ' '}, KeyByteCase{31, '?'},
                                           KeyByteCase{32, ' '}, KeyByteCase{127, 127},
                                           KeyByteCase{128, '@'}, KeyByteCase{200, '('},
                                           KeyByteCase{255, '_'}),
                         [](const auto& row) { return std::to_string(row.param.byte); });

// The file whose trailer holds the sequence: data, 0x0D, sequence, optional
// check block, tag.
std::string ImportedFile(const std::string& sequence, bool withCheck) {
    // The tag has 21 characters and the check block 11. The 56-character sequence therefore starts
    // 77 characters from the end without a check block and 88 from the end with one.
    return std::string(40, 'd') + "\r" + sequence + (withCheck ? "ChkSumabcde" : "") +
           "BIN_Import_Tarn-Wheel";
}

TEST_F(KeyImportForFile, DecryptReadsTheSequenceFromTheTrailer) {
    const std::string key = PatternKey(2000);
    // 1999 is the last byte of the key file, and 250 and 251 lie on either side of the point where
    // the pattern starts again.
    const IndexPositions positions{3, 1999, 0, 77, 128, 250, 251, 1000};
    std::string password;
    for (auto p : positions) {
        password += Mapped(static_cast<unsigned char>(key[static_cast<std::size_t>(p)]));
    }
    session_.context.operation = "decrypt";
    for (bool withCheck : {true, false}) {
        test::WriteAll(session_.context.currentFile,
                       ImportedFile(FormatIndexSequence(positions), withCheck));
        // Whether a stored check is present decides which of the two offsets the import reads
        // from, so it has to agree with the file just written.
        session_.context.storedCheck = withCheck ? "abcde" : "";
        // Put back in each round, so that a match below can only come from this round's import.
        session_.context.password = "typed";
        refusal_ = ImportKeyForFile(session_);
        EXPECT_FALSE(session_.context.skip);
        EXPECT_EQ(session_.context.indexPositions, positions);
        EXPECT_EQ(session_.context.password, password);
    }
    EXPECT_FALSE(refusal_.has_value());
}

TEST_F(KeyImportForFile, DecryptAtTheWrongOffsetIsAnInvalidSequence) {
    PatternKey(2000);
    test::WriteAll(session_.context.currentFile,
                   ImportedFile(FormatIndexSequence({1, 2, 3, 4, 5, 6, 7, 8}), false));
    session_.context.operation = "decrypt";
    // Reading starts 11 characters too early, so the first field is "ddddddd", which is no number.
    session_.context.storedCheck = "abcde";  // says 88 from the end; the sequence is at 77
    session_.context.password = "kept";
    refusal_ = ImportKeyForFile(session_);
    EXPECT_TRUE(session_.context.skip);
    EXPECT_EQ(session_.context.password, "kept");
    ASSERT_TRUE(refusal_.has_value());
    EXPECT_EQ(refusal_->message, "Processing of " + session_.context.currentFile +
                                     " skipped. Invalid index sequence.");
}

// Positions that name no byte of the key file would give a key nobody can
// rebuild; they are refused like a damaged sequence.
TEST_F(KeyImportForFile, PositionsOutsideTheKeyFileAreRefused) {
    // Valid positions are 0 to 999, which makes 1000 the first one past the end.
    PatternKey(1000);
    session_.context.operation = "decrypt";
    // Past the end, the key file has become shorter (or is another one), and
    // the message says so; a negative position only comes from a damaged
    // sequence.
    const std::string shorter = "Processing of " + session_.context.currentFile +
                                " skipped. The key file " + session_.context.keyFilePath +
                                " is shorter than when this file was encrypted.";
    const std::string invalid =
        "Processing of " + session_.context.currentFile + " skipped. Invalid index sequence.";
    for (const auto& [bad, message] :
         {std::pair{std::int32_t{1000}, shorter}, std::pair{std::int32_t{5000}, shorter},
          std::pair{std::int32_t{-1}, invalid}}) {
        // Cleared so that the check below sees the flag set by this round and not by the one
        // before.
        session_.context.skip = false;
        test::WriteAll(session_.context.currentFile,
                       ImportedFile(FormatIndexSequence({0, 1, 2, bad, 4, 5, 6, 7}), false));
        refusal_ = ImportKeyForFile(session_);
        EXPECT_TRUE(session_.context.skip) << bad;
        ASSERT_TRUE(refusal_.has_value()) << bad;
        EXPECT_EQ(refusal_->message, message) << bad;
    }
}

// 127 bytes hold no whole block, and a draw cannot be reduced modulo zero blocks. The import
// throws instead of returning a refusal, and it does so before the format is changed to its import
// word.
TEST_F(KeyImportForFile, KeyFileShorterThan128BytesRefusesEncryption) {
    WriteKey(std::string(127, 'k'));
    session_.context.operation = "encrypt";
    session_.context.encodingFormat = EncodingFormat::Binary;
    try {
        refusal_ = ImportKeyForFile(session_);
        // Records the failure without leaving the test, so the format is still checked afterwards.
        ADD_FAILURE() << "a key file without a whole block was used";
    } catch (const FileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("must hold at least 128 bytes"));
        EXPECT_THAT(e.what(), HasSubstr("this one holds 127"));
    }
    EXPECT_EQ(session_.context.encodingFormat, EncodingFormat::Binary);
}

TEST_F(KeyImportForFile, HugeKeyFileDrawsFromItsFirst9999999Blocks) {
    {
        const int fd = open(session_.context.keyFilePath.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // 12000000 blocks are more than the limit, yet a sparse file takes up hardly any disk
        // space.
        ASSERT_EQ(ftruncate(fd, std::int64_t{128} * 12000000), 0);  // sparse
        close(fd);
    }
    session_.context.operation = "encrypt";
    session_.generator.state = 42;
    RandomGenerator reference{42};
    IndexPositions expected{};
    // The block count is capped at 9999999, which keeps each position within its seven-character
    // field. The added 1 is the counter after this first import, so only a draw of 9999999 itself
    // wraps, to 0.
    for (auto& p : expected) p = static_cast<std::int32_t>(reference.Draw(9999999 + 1) % 9999999);
    refusal_ = ImportKeyForFile(session_);
    EXPECT_EQ(session_.context.indexPositions, expected);
    EXPECT_EQ(session_.context.indexSequence, FormatIndexSequence(expected));
    EXPECT_EQ(session_.context.indexSequence.size(), 56u);
}

// No key file was written, so opening it fails; the error must name the key file and carry the
// system's reason.
TEST_F(KeyImportForFile, VanishedKeyFileStopsTheCommand) {
    session_.context.operation = "encrypt";
    try {
        refusal_ = ImportKeyForFile(session_);
        ADD_FAILURE() << "a missing key file was used";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), session_.context.keyFilePath);
        EXPECT_THAT(e.what(), HasSubstr("No such file or directory"));
    }
}

// The key file is only read, so a key file that cannot be written works.
TEST(KeyImportReadOnly, KeyFileOnAReadOnlyFileSystemWorks) {
    TempDir keys;
    std::string reason;
    // Mounting needs rights that the test run may not have; the test is then skipped, not failed.
    if (!keys.MountTmpfs(64 * 1024, &reason)) GTEST_SKIP() << reason;
    const std::string key = keys.Write("key", std::string(300, 'Q'));
    if (!keys.RemountReadOnly(true, &reason)) GTEST_SKIP() << reason;
    Session s;
    s.context.keyFilePath = key;
    s.context.operation = "encrypt";
    EXPECT_FALSE(ImportKeyForFile(s).has_value());
    // With the same byte everywhere, the password does not depend on which positions were drawn.
    EXPECT_EQ(s.context.password, "QQQQQQQQ");
    keys.RemountReadOnly(false, nullptr);
}

// --- Text variant ----------------------------------------------------------

class KeyImportForText : public KeyImportForFile {
  protected:
    // The session holds only a pointer, so the clock is a member of the fixture and outlives the
    // test body.
    KeyImportForText() { session_.clock = &clock_; }
    // Milliseconds since midnight, here 12:34:56.789.
    test::FixedClock clock_{45296789};
};

TEST_F(KeyImportForText, EncryptSeedsFromTheClockAndDrawsUpToTheBlockCount) {
    const std::string key = PatternKey(128 * 3 + 5);
    session_.context.operation = "encrypt";
    session_.context.encodingFormat = EncodingFormat::Ascii;
    session_.context.importCounter = 9;
    RandomGenerator reference{45296789};
    IndexPositions expected{};
    std::string password;
    for (auto& p : expected) {
        // Unlike the file variant, the bound is the block count plus one, with no counter and no
        // modulus. The 389 bytes make 3 blocks, so 3 itself can be drawn.
        p = static_cast<std::int32_t>(reference.Draw(3 + 1));
        password += Mapped(static_cast<unsigned char>(key[static_cast<std::size_t>(p)]));
    }
    refusal_ = ImportKeyForText(session_, "any text");
    EXPECT_EQ(session_.context.indexPositions, expected);
    EXPECT_EQ(session_.context.indexSequence, FormatIndexSequence(expected));
    EXPECT_EQ(session_.context.password, password);
    // Text keeps its format and leaves the counter alone; both change when a file is encrypted.
    EXPECT_EQ(session_.context.encodingFormat, EncodingFormat::Ascii);
    EXPECT_EQ(session_.context.importCounter, 9);
}

TEST_F(KeyImportForText, SmallKeyFileServesPositionsZeroAndOne) {
    PatternKey(200);
    session_.context.operation = "encrypt";
    refusal_ = ImportKeyForText(session_, "");
    // One block gives a bound of 2, where the file variant would arrive at 0 alone.
    for (auto p : session_.context.indexPositions) EXPECT_TRUE(p == 0 || p == 1) << p;
    EXPECT_FALSE(session_.context.skip);
}

// An empty key file has no byte for any position. The text variant reports this as a refusal, and
// the password stays as it was.
TEST_F(KeyImportForText, EmptyKeyFileIsRefused) {
    WriteKey("");
    session_.context.operation = "encrypt";
    session_.context.password = "kept";
    refusal_ = ImportKeyForText(session_, "text");
    EXPECT_TRUE(session_.context.skip);
    EXPECT_EQ(session_.context.password, "kept");
    ASSERT_TRUE(refusal_.has_value());
    EXPECT_EQ(refusal_->message, "Processing of selected text skipped. The key file is empty.");
}

TEST_F(KeyImportForText, DecryptReadsTheLast56Characters) {
    const std::string key = PatternKey(1000);
    const IndexPositions positions{9, 8, 7, 6, 5, 4, 3, 999};
    std::string password;
    for (auto p : positions) {
        password += Mapped(static_cast<unsigned char>(key[static_cast<std::size_t>(p)]));
    }
    session_.context.operation = "decrypt";
    // The sequence is the very end of the text, with no tag or check block behind it to step over.
    refusal_ = ImportKeyForText(session_, "ciphertext body" + FormatIndexSequence(positions));
    EXPECT_FALSE(session_.context.skip);
    EXPECT_EQ(session_.context.password, password);
}

TEST_F(KeyImportForText, DecryptOfAnInvalidSequenceIsRefused) {
    PatternKey(1000);
    session_.context.operation = "decrypt";
    const std::string invalid = "Processing of selected text skipped. Invalid index sequence.";
    const std::string shorter = "Processing of selected text skipped. The key file " +
                                session_.context.keyFilePath +
                                " is shorter than when this text was encrypted.";
    // Nine characters cannot hold a sequence. -4 parses but names no byte, and 1000 is one past
    // the last byte, so only that row blames the key file's length.
    for (const auto& [text, message] :
         {std::pair{std::string("too short"), invalid},
          std::pair{"body" + FormatIndexSequence({1, 2, 3, 4, 5, 6, 7, -4}), invalid},
          std::pair{"body" + FormatIndexSequence({1, 2, 3, 4, 5, 6, 7, 1000}), shorter}}) {
        session_.context.skip = false;
        refusal_ = ImportKeyForText(session_, text);
        EXPECT_TRUE(session_.context.skip);
        ASSERT_TRUE(refusal_.has_value());
        EXPECT_EQ(refusal_->message, message);
    }
}

}  // namespace
}  // namespace tw
