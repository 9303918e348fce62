#include "cipher/format_detection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "files/file_error.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using test::TempDir;

// A context as a previous command may have left it, so that fields which
// detection must leave alone are seen to be left alone.
ProcessingContext Previous() {
    ProcessingContext c;
    c.chained = true;
    c.trailerLength = -7;
    c.storedCheck = "old!!";
    c.encodingFormat = EncodingFormat::Binary;
    return c;
}

struct TagCase {
    std::string tag;
    EncodingFormat format;
    bool chained;
    std::int64_t trailerLength;  // for 100 data bytes, the tag and nothing else
};

class DetectTag : public ::testing::TestWithParam<TagCase> {};

TEST_P(DetectTag, RecognisesEachTagAfterData) {
    const TagCase& row = GetParam();
    TempDir dir;
    const std::string data(100, 'd');
    const std::string path = dir.Write("f", data + row.tag);
    ProcessingContext c = Previous();
    c.chained = !row.chained;
    DetectEncodingFormat(c, path);
    EXPECT_EQ(c.encodingFormat, row.format);
    EXPECT_EQ(c.chained, row.chained);
    EXPECT_EQ(c.trailerLength, row.trailerLength);
    EXPECT_EQ(c.storedCheck, "");
    EXPECT_EQ(c.currentFileSize, static_cast<std::int64_t>(data.size() + row.tag.size()));
}

INSTANTIATE_TEST_SUITE_P(
    TwelveTags, DetectTag,
    ::testing::Values(TagCase{"ASC_Encode_Tarn-Wheel", EncodingFormat::Ascii, false, 21},
                      TagCase{"ASC+Encode_Tarn-Wheel", EncodingFormat::Ascii, true, 21},
                      TagCase{"MGD_Encode_Tarn-Wheel", EncodingFormat::Mail, false, 21},
                      TagCase{"MGD+Encode_Tarn-Wheel", EncodingFormat::Mail, true, 21},
                      TagCase{"BIN+Encode_Tarn-Wheel", EncodingFormat::Binary, true, 21},
                      TagCase{"BIN_Encode_Tarn-Wheel", EncodingFormat::Binary, false, 21},
                      TagCase{"BIN_Import_Tarn-Wheel", EncodingFormat::BinaryImport, false, 78},
                      TagCase{"BIN+Import_Tarn-Wheel", EncodingFormat::BinaryImport, true, 78},
                      TagCase{"ASC_Import_Tarn-Wheel", EncodingFormat::AsciiImport, false, 78},
                      TagCase{"ASC+Import_Tarn-Wheel", EncodingFormat::AsciiImport, true, 78},
                      TagCase{"MGD_Import_Tarn-Wheel", EncodingFormat::MailImport, false, 78},
                      TagCase{"MGD+Import_Tarn-Wheel", EncodingFormat::MailImport, true, 78}),
    [](const auto& row) {
        std::string name = row.param.tag.substr(0, 10);
        for (char& ch : name) {
            if (ch == '+') ch = 'C';
            if (ch == '_') ch = 'P';
        }
        return name;
    });

// Tails that are not what they seem, and the size rules.
struct TailCase {
    const char* name;
    std::string content;
    EncodingFormat format;
    bool chained;          // expected; Previous() starts with true
    std::int64_t trailer;  // expected; -7 means left as it was
    std::string storedCheck;
};

class DetectTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(DetectTail, AppliesTheSizeAndWindowRules) {
    const TailCase& row = GetParam();
    TempDir dir;
    const std::string path = dir.Write("f", row.content);
    ProcessingContext c = Previous();
    DetectEncodingFormat(c, path);
    EXPECT_EQ(c.encodingFormat, row.format);
    EXPECT_EQ(c.chained, row.chained);
    EXPECT_EQ(c.trailerLength, row.trailer);
    EXPECT_EQ(c.storedCheck, row.storedCheck);
    EXPECT_EQ(c.currentFileSize, static_cast<std::int64_t>(row.content.size()));
}

const std::string kBinTag = "BIN_Encode_Tarn-Wheel";
const std::string kImportTag = "BIN_Import_Tarn-Wheel";

INSTANTIATE_TEST_SUITE_P(
    Rules, DetectTail,
    ::testing::Values(
        TailCase{"EmptyFile", "", EncodingFormat::Nonencoded, true, -7, ""},
        TailCase{"PlainText", std::string(500, 'p'), EncodingFormat::Nonencoded, true, -7, ""},
        TailCase{"EmptyEncrypted", kBinTag, EncodingFormat::Binary, false, 21, ""},
        TailCase{"EmptyEncryptedWithCheck", "ChkSumAb3#x" + kBinTag, EncodingFormat::Binary, false,
                 32, "Ab3#x"},
        // An import tag needs room for the import block: 77 bytes are too few.
        TailCase{"Import77", std::string(56, 'i') + kImportTag, EncodingFormat::Nonencoded, false,
                 21, ""},
        TailCase{"Import78", std::string(57, 'i') + kImportTag, EncodingFormat::BinaryImport, false,
                 78, ""},
        TailCase{"ImportWithCheck89", std::string(57, 'i') + "ChkSumQQQQQ" + kImportTag,
                 EncodingFormat::BinaryImport, false, 89, "QQQQQ"},
        // Import tag with check block on 78..88 bytes: the trailer would be
        // longer than the file, so it cannot be one.
        TailCase{"ImportWithCheck78", std::string(46, 'i') + "ChkSumQQQQQ" + kImportTag,
                 EncodingFormat::Nonencoded, false, 89, "QQQQQ"},
        TailCase{"ImportWithCheck88", std::string(56, 'i') + "ChkSumQQQQQ" + kImportTag,
                 EncodingFormat::Nonencoded, false, 89, "QQQQQ"},
        // The same for a check block in a file too short to hold it.
        TailCase{"CheckLongerThanFile", "ChkSum" + kBinTag, EncodingFormat::Nonencoded, false, 32,
                 "BIN_E"},
        // Bytes after a tag that still lies within the last 41 are cut with it.
        TailCase{"BytesAfterTag", std::string(100, 'd') + kBinTag + "\r\n", EncodingFormat::Binary,
                 false, 23, ""},
        TailCase{"LowerCaseTag", std::string(100, 'd') + "bin_encode_tarn-wheel",
                 EncodingFormat::Nonencoded, true, -7, ""},
        // The word without a valid tag in front: nonencoded, but the trailer
        // length and a stored check are still taken.
        TailCase{"SignatureWithoutTag", std::string(100, 'd') + "ChkSum12345XXX_Encode_Tarn-Wheel",
                 EncodingFormat::Nonencoded, true, 32, "12345"},
        // Fewer than 11 bytes before the word: no tag can start in the window.
        TailCase{"SignatureTooEarly",
                 std::string(100, 'd') + "0123456789Tarn-Wheel" + std::string(21, 'z'),
                 EncodingFormat::Nonencoded, true, -7, ""},
        TailCase{"SignatureTooEarlyInShortFile", "Encode_Tarn-Wheel", EncodingFormat::Nonencoded,
                 true, -7, ""},
        // A zero byte in the window reads as a space.
        TailCase{"ZeroByteInCheck",
                 std::string(100, 'd') + "ChkSum" + std::string("a\0b\0c", 5) + kBinTag,
                 EncodingFormat::Binary, false, 32, "a b c"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DetectEncodingFormat, FileWithoutCheckDoesNotInheritOne) {
    TempDir dir;
    ProcessingContext c;
    DetectEncodingFormat(c, dir.Write("a",
                                      "data"
                                      "ChkSumabcde" +
                                          kBinTag));
    EXPECT_EQ(c.storedCheck, "abcde");
    DetectEncodingFormat(c, dir.Write("b", "data" + kBinTag));
    EXPECT_EQ(c.storedCheck, "");
}

TEST(DetectEncodingFormat, MissingFileThrowsAndLeavesOnlySizeAndCheckReset) {
    TempDir dir;
    ProcessingContext c = Previous();
    c.currentFileSize = 99;
    EXPECT_THROW(DetectEncodingFormat(c, dir.File("missing")), FileError);
    EXPECT_EQ(c.storedCheck, "");
    EXPECT_EQ(c.currentFileSize, 0);
    EXPECT_EQ(c.encodingFormat, EncodingFormat::Binary);
    EXPECT_TRUE(c.chained);
    EXPECT_EQ(c.trailerLength, -7);
}

TEST(DetectEncodingFormat, RefusesAFifoWithoutWaitingOnIt) {
    TempDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ProcessingContext c;
    try {
        DetectEncodingFormat(c, fifo);
        ADD_FAILURE() << "a FIFO was read";
    } catch (const FileError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("FIFO"));
    }
}

TEST(DetectEncodingFormat, ReadOnlyFileIsRefused) {
    TempDir dir;
    std::string reason;
    if (!dir.MountTmpfs(64 * 1024, &reason)) GTEST_SKIP() << reason;
    const std::string path = dir.Write("ro", "x" + kBinTag);
    if (!dir.RemountReadOnly(true, &reason)) GTEST_SKIP() << reason;
    ProcessingContext c;
    EXPECT_THROW(DetectEncodingFormat(c, path), FileError);
    dir.RemountReadOnly(false, nullptr);
}

}  // namespace
}  // namespace tw
