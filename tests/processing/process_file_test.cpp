/*
 * Runs ProcessFile on a real temporary file and checks the bytes left on disk, the skip flag and
 * the refusal returned. One Session carries its context from step to step: a test picks a password
 * or key file, encrypts, picks again where the key matters, and decrypts. Detection comes before
 * the driver in both directions, since it fills in the format the driver acts on. A file passed
 * over comes back as a refusal with skip raised, while trouble with the file or key file itself is
 * thrown as FileError.
 */
#include "processing/process_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "cipher/format_detection.h"
#include "files/file_error.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using desktop::MessageKind;
using test::ReadAll;
using test::TempDir;
using ::testing::HasSubstr;

// Drives the driver the way the Encrypt and Decrypt commands do for one file:
// detection first, then the format word of the engine when encrypting.
class ProcessFileTest : public ::testing::Test {
  protected:
    ProcessFileTest() {
        // The defaults store a check value when encrypting, which the WrongPassword row relies on;
        // one test below switches it off through appendChecksum.
        session_.settings = SettingsRecord::Defaults();
        plain_ = test::RandomBytes(70000, 11);
        file_ = dir_.Write("document.dat", plain_);
        key_ = dir_.Write("key.bin", test::RandomBytes(4096, 12));
    }

    void UsePassword(const std::string& password) {
        session_.context.useKeyFile = false;
        session_.context.password = password;
        session_.context.keyMask.clear();
    }
    // The driver puts the key it assembles into context.password. Calling this again before
    // decrypting clears that key, so the driver has to rebuild it from the key file instead of
    // reusing what encryption left behind.
    void UseKeyFile(const std::string& mask) {
        session_.context.useKeyFile = true;
        session_.context.keyFilePath = key_;
        session_.context.password.clear();
        session_.context.keyMask = mask;
    }

    void Encrypt(EncodingFormat word) {
        session_.context.operation = "encrypt";
        session_.context.currentFile = file_;
        DetectEncodingFormat(session_.context, file_);
        // A failed ASSERT returns from this helper only, not from the calling test, and refusal_
        // then still holds the result of an earlier run.
        ASSERT_EQ(session_.context.encodingFormat, EncodingFormat::Nonencoded);
        // Set after detection, which has just written Nonencoded into the same field.
        session_.context.encodingFormat = word;
        refusal_ = ProcessFile(session_);
    }
    void Decrypt(const std::string& operation = "decrypt") {
        session_.context.operation = operation;
        session_.context.currentFile = file_;
        DetectEncodingFormat(session_.context, file_);
        refusal_ = ProcessFile(session_);
    }

    // Rewrites the family letters of the file's tag, e.g. "BIN" -> "MGD".
    void RetagFamily(const std::string& family) {
        std::string bytes = ReadAll(file_);
        // The family letters start 21 bytes before the end: in a file of 1000 bytes they are bytes
        // 979 to 981. Old and new letters are three each, so the length and everything behind them
        // stay put. With fewer than 21 bytes the subtraction wraps and replace throws.
        bytes.replace(bytes.size() - 21, 3, family);
        test::WriteAll(file_, bytes);
    }

    TempDir dir_;
    Session session_;
    // What the driver said when it last passed the file over.
    std::optional<FileRefusal> refusal_;
    std::string plain_;
    std::string file_;
    std::string key_;
};

TEST_F(ProcessFileTest, PasswordRoundTripInBothFamilies) {
    // Every pass ends with the file back in its plain form, which the next Encrypt needs because
    // it insists on finding an unencoded file.
    for (EncodingFormat word : {EncodingFormat::Binary, EncodingFormat::Ascii}) {
        for (bool chained : {false, true}) {
            session_.context.chained = chained;
            UsePassword("correct horse");
            Encrypt(word);
            EXPECT_FALSE(session_.context.skip);
            ASSERT_NE(ReadAll(file_), plain_);
            session_.context.chained = !chained;  // detection restores the file's own flag
            Decrypt();
            EXPECT_FALSE(session_.context.skip);
            // Compared inside EXPECT_TRUE so that a failure does not print 70000 bytes of binary
            // data twice.
            EXPECT_TRUE(ReadAll(file_) == plain_) << FormatWord(word) << " chained " << chained;
        }
    }
    EXPECT_FALSE(refusal_.has_value());
}

TEST_F(ProcessFileTest, KeyFileRoundTripPutsKeyCharactersBeforeTheMask) {
    for (EncodingFormat word : {EncodingFormat::Binary, EncodingFormat::Ascii}) {
        UseKeyFile("mask");
        Encrypt(word);
        // Eight characters from the key file plus the four of "mask" make 12, with the mask
        // starting at index 8.
        ASSERT_EQ(session_.context.password.size(), 12u);
        EXPECT_EQ(session_.context.password.substr(8), "mask");
        // A copy, since UseKeyFile clears the password below and the key found while decrypting is
        // compared with this one.
        const std::string usedKey(session_.context.password.view());
        // A fresh context, so the import format and the trailer length can only come from the file
        // and not from the encryption just done.
        ProcessingContext detected;
        DetectEncodingFormat(detected, file_);
        EXPECT_EQ(detected.encodingFormat, word == EncodingFormat::Binary
                                               ? EncodingFormat::BinaryImport
                                               : EncodingFormat::AsciiImport);
        EXPECT_EQ(detected.trailerLength, 89);

        UseKeyFile("mask");
        Decrypt();
        EXPECT_FALSE(session_.context.skip);
        EXPECT_EQ(session_.context.password, usedKey);
        EXPECT_TRUE(ReadAll(file_) == plain_);
    }
    EXPECT_FALSE(refusal_.has_value());
}

TEST_F(ProcessFileTest, EmptyKeyMaskLeavesTheEightKeyCharacters) {
    UseKeyFile("");
    Encrypt(EncodingFormat::Binary);
    EXPECT_EQ(session_.context.password.size(), 8u);
}

// --- The refusals ----------------------------------------------------------

struct Refusal {
    // Also selects the setup in Prepare, so renaming a row changes what is tested: a name not
    // known there is encrypted in the binary family with the key file.
    const char* name;
    MessageKind kind;
    std::string reason;  // the message after the file's full path and " was skipped. "
};

class ProcessFileRefusal : public ProcessFileTest, public ::testing::WithParamInterface<Refusal> {
  protected:
    // Brings the file into the state the row needs and returns how to decrypt it.
    void Prepare(const std::string& row) {
        if (row == "WrongPassword") {
            UsePassword("right");
            Encrypt(EncodingFormat::Binary);
            UsePassword("wrong");
        } else if (row == "KeyFileItself") {
            // The key file itself becomes the file to process. It is never encrypted here, so the
            // refusal has to come from its being the chosen key.
            file_ = key_;
            UseKeyFile("");
        } else {
            UseKeyFile("m");
            Encrypt(row == "AsciiImport" ? EncodingFormat::Ascii : EncodingFormat::Binary);
            if (row == "MailImport") RetagFamily("MGD");
            // The password equals the mask used for encrypting, yet the file must still be
            // refused: its key also held characters from the key file.
            UsePassword("m");
        }
    }
};

TEST_P(ProcessFileRefusal, SaysWhyRaisesSkipAndLeavesTheFile) {
    const Refusal& row = GetParam();
    Prepare(row.name);
    // Taken after Prepare, so the comparison at the end covers the refused decryption alone.
    const std::string before = ReadAll(file_);
    Decrypt();
    EXPECT_TRUE(session_.context.skip);
    ASSERT_TRUE(refusal_.has_value());
    EXPECT_EQ(refusal_->kind, row.kind);
    EXPECT_EQ(refusal_->message, file_ + " was skipped. " + row.reason);
    EXPECT_EQ(refusal_->reason, row.reason);
    EXPECT_TRUE(ReadAll(file_) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ProcessFileRefusal,
    ::testing::Values(
        Refusal{"BinaryImport", MessageKind::Error, "File was encrypted with Imported Key."},
        Refusal{"AsciiImport", MessageKind::Error, "File was encrypted with Imported Key."},
        // Decoding it under a password would cut its index sequence off for good.
        Refusal{"MailImport", MessageKind::Error, "File was encrypted with Imported Key."},
        Refusal{"WrongPassword", MessageKind::Warning,
                "You have provided an incorrect password for this file."},
        Refusal{"KeyFileItself", MessageKind::Error,
                "It is the key file chosen for this operation."}),
    test::RowName{});

TEST_F(ProcessFileTest, KeyFileIsRecognisedUnderAnotherName) {
    const std::string link = dir_.File("same-key");
    // A hard link gives the same file a second path, so comparing names would not reveal it. The
    // :: is needed because the local variable link hides the function.
    ASSERT_EQ(::link(key_.c_str(), link.c_str()), 0);
    const std::string keyBytes = ReadAll(key_);
    file_ = link;
    UseKeyFile("");
    session_.context.operation = "encrypt";
    session_.context.currentFile = file_;
    session_.context.encodingFormat = EncodingFormat::Binary;
    refusal_ = ProcessFile(session_);
    EXPECT_TRUE(session_.context.skip);
    ASSERT_TRUE(refusal_.has_value());
    EXPECT_THAT(refusal_->message, HasSubstr("It is the key file"));
    EXPECT_EQ(ReadAll(key_), keyBytes);
}

TEST_F(ProcessFileTest, WithoutStoredCheckAnyPasswordDecodes) {
    // Must precede Encrypt, as the check value is stored while encrypting; without it the driver
    // cannot tell that "wrong" is wrong.
    session_.settings.appendChecksum = 0;
    UsePassword("right");
    Encrypt(EncodingFormat::Binary);
    UsePassword("wrong");
    Decrypt();
    EXPECT_FALSE(session_.context.skip);
    EXPECT_FALSE(refusal_.has_value());
    const std::string result = ReadAll(file_);
    EXPECT_EQ(result.size(), plain_.size());  // trailer cut, data deciphered wrongly
    EXPECT_NE(result, plain_);
}

TEST_F(ProcessFileTest, EmptyPasswordDoesNothingSilently) {
    UsePassword("");
    session_.context.operation = "encrypt";
    session_.context.currentFile = file_;
    session_.context.encodingFormat = EncodingFormat::Binary;
    // Raised beforehand to show that ProcessFile lowers the flag even when it has nothing to do.
    session_.context.skip = true;
    refusal_ = ProcessFile(session_);
    EXPECT_FALSE(session_.context.skip);
    EXPECT_FALSE(refusal_.has_value());
    EXPECT_TRUE(ReadAll(file_) == plain_);
}

TEST_F(ProcessFileTest, AnyOperationOtherThanEncryptDecrypts) {
    UsePassword("pw");
    Encrypt(EncodingFormat::Ascii);
    Decrypt("");
    EXPECT_TRUE(ReadAll(file_) == plain_);
}

TEST_F(ProcessFileTest, MailTagsAreDecodedByTheBinaryFamily) {
    for (bool chained : {false, true}) {
        session_.context.chained = chained;
        UsePassword("pw");
        Encrypt(EncodingFormat::Binary);
        // Only the tag changes, the data stays as the binary family wrote it, so a correct round
        // trip shows that mail tags lead to that same family.
        RetagFamily("MGD");
        Decrypt();
        EXPECT_FALSE(session_.context.skip);
        EXPECT_EQ(session_.schedule.params, BinaryParams);
        EXPECT_TRUE(ReadAll(file_) == plain_);
    }
    // "mail import" with its key file is decoded too.
    UseKeyFile("x");
    Encrypt(EncodingFormat::Binary);
    RetagFamily("MGD");
    UseKeyFile("x");
    Decrypt();
    EXPECT_FALSE(session_.context.skip);
    EXPECT_TRUE(ReadAll(file_) == plain_);
}

TEST_F(ProcessFileTest, ShortKeyFileRefusesEncryptionBeforeAnythingChanges) {
    // 100 bytes are too few for a key, where the 4096 of the fixture are enough. This is thrown,
    // not returned as a refusal.
    test::WriteAll(key_, std::string(100, 'k'));
    UseKeyFile("");
    EXPECT_THROW(Encrypt(EncodingFormat::Binary), FileError);
    EXPECT_TRUE(ReadAll(file_) == plain_);
}

TEST_F(ProcessFileTest, VanishedKeyFileStopsWithTheFileUntouched) {
    UseKeyFile("");
    Encrypt(EncodingFormat::Binary);
    const std::string encrypted = ReadAll(file_);
    ASSERT_EQ(::unlink(key_.c_str()), 0);
    UseKeyFile("");
    EXPECT_THROW(Decrypt(), FileError);
    EXPECT_TRUE(ReadAll(file_) == encrypted);
    // Encrypt expects an unencoded file, so the plain bytes go back before the missing key file is
    // tried in the other direction.
    test::WriteAll(file_, plain_);
    UseKeyFile("");
    EXPECT_THROW(Encrypt(EncodingFormat::Binary), FileError);
    EXPECT_TRUE(ReadAll(file_) == plain_);
}

TEST_F(ProcessFileTest, ReadOnlyFileStopsWithAFileError) {
    TempDir ro;
    std::string reason;
    // Mounting needs rights the test run may lack, hence the skip. A read-only mount is used
    // because permission bits do not stop root from writing.
    if (!ro.MountTmpfs(256 * 1024, &reason)) GTEST_SKIP() << reason;
    file_ = ro.Write("ro.txt", "read-only text");
    if (!ro.RemountReadOnly(true, &reason)) GTEST_SKIP() << reason;
    UsePassword("pw");
    session_.context.operation = "encrypt";
    session_.context.currentFile = file_;
    session_.context.encodingFormat = EncodingFormat::Ascii;
    try {
        refusal_ = ProcessFile(session_);
        ADD_FAILURE() << "a read-only file was processed";
    } catch (const FileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Read-only file system"));
    }
    EXPECT_EQ(ReadAll(file_), "read-only text");
    ro.RemountReadOnly(false, nullptr);
}

}  // namespace
}  // namespace tw
