/*
 * Takes single files through ProcessListedFile and checks both the outcome that comes back and
 * what is left on disk. Run sets the operation and password in a session that outlives the call,
 * so a test can encrypt a file and then hand the returned name to a second call. The callback
 * given to the step notes the format word at the moment it is called. The key file test fills the
 * context itself, since Run switches key files off.
 */
#include "processing/file_step.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "cipher/format_detection.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using Kind = FileOutcome::Kind;
using desktop::MessageKind;
using test::ReadAll;
using test::TempDir;

// One file taken through the step the way both front ends take it, after the
// command has set the operation and the password.
class FileStepTest : public ::testing::Test {
  protected:
    FileStepTest() { session_.settings = SettingsRecord::Defaults(); }

    FileOutcome Run(const char* operation, const std::string& path, const std::string& password) {
        session_.context.operation = operation;
        session_.context.useKeyFile = false;
        session_.context.password = password;
        // Cleared on every call, so the list speaks for the latest Run alone.
        shownFormats_.clear();
        return ProcessListedFile(session_, path, [&] {
            shownFormats_.push_back(std::string(FormatWord(session_.context.encodingFormat)));
        });
    }

    // Encrypted under password and given back its own name.
    std::string EncryptedFile(const std::string& name, const std::string& password) {
        const std::string path = dir_.Write(name, "secret text");
        const FileOutcome done = Run(kOperationEncrypt, path, password);
        // An ASSERT here would not compile, because it returns without a value from a function
        // that returns a string.
        EXPECT_EQ(done.kind, Kind::Done);
        // Callers must go on with this name and not the one they passed in, since the step may
        // rename the file.
        return done.renamed.newFullName;
    }

    TempDir dir_;
    Session session_;
    std::vector<std::string> shownFormats_;
};

TEST_F(FileStepTest, EncryptsRenamesAndShowsTheFileOnceDetected) {
    session_.settings.engine = kEngineVavezodav;
    const std::string path = dir_.Write("Notes.TXT", "some notes");
    const FileOutcome outcome = Run(kOperationEncrypt, path, "pw");
    EXPECT_EQ(outcome.kind, Kind::Done);
    EXPECT_EQ(outcome.renamed.newFullName, dir_.File("notes.txt"));
    EXPECT_EQ(outcome.renamed.error, 0);
    // Shown as found, before the engine's format word replaced "nonencoded".
    EXPECT_THAT(shownFormats_, ::testing::ElementsAre("nonencoded"));
    // A fresh context makes the format come from the file's bytes and not from what the session
    // kept of the run.
    ProcessingContext detected;
    DetectEncodingFormat(detected, outcome.renamed.newFullName);
    EXPECT_EQ(detected.encodingFormat, EncodingFormat::Ascii);

    const FileOutcome back = Run(kOperationDecrypt, outcome.renamed.newFullName, "pw");
    EXPECT_EQ(back.kind, Kind::Done);
    EXPECT_EQ(ReadAll(back.renamed.newFullName), "some notes");
}

TEST_F(FileStepTest, FilesAlreadyInTheWantedStateAreShownAndLeftAlone) {
    const std::string encrypted = EncryptedFile("a.txt", "pw");
    // Taken before the second encryption, which would change these bytes if it processed the file
    // again.
    const std::string bytes = ReadAll(encrypted);
    EXPECT_EQ(Run(kOperationEncrypt, encrypted, "pw").kind, Kind::InWantedState);
    EXPECT_THAT(shownFormats_, ::testing::ElementsAre("binary"));
    EXPECT_EQ(ReadAll(encrypted), bytes);

    const std::string plain = dir_.Write("b.txt", "plain");
    EXPECT_EQ(Run(kOperationDecrypt, plain, "pw").kind, Kind::InWantedState);
    EXPECT_EQ(ReadAll(plain), "plain");
}

TEST_F(FileStepTest, NoFileUnderTheNameIsMissingAndNothingIsShown) {
    EXPECT_EQ(Run(kOperationEncrypt, dir_.File("gone.txt"), "pw").kind, Kind::Missing);
    // The directory does exist, but the step wants a file, so it counts as Missing too.
    EXPECT_EQ(Run(kOperationEncrypt, dir_.path(), "pw").kind, Kind::Missing);
    EXPECT_TRUE(shownFormats_.empty());
}

TEST_F(FileStepTest, ARefusalCarriesItsMessageAndReasonAndKeepsTheName) {
    const std::string encrypted = EncryptedFile("a.txt", "right");
    const std::string bytes = ReadAll(encrypted);
    const FileOutcome outcome = Run(kOperationDecrypt, encrypted, "wrong");
    ASSERT_EQ(outcome.kind, Kind::Refused);
    EXPECT_EQ(outcome.refusal.kind, MessageKind::Warning);
    EXPECT_EQ(outcome.refusal.reason, "You have provided an incorrect password for this file.");
    EXPECT_EQ(outcome.refusal.message, encrypted + " was skipped. " + outcome.refusal.reason);
    EXPECT_TRUE(session_.context.skip);
    EXPECT_EQ(ReadAll(encrypted), bytes);
}

// Key import's refusal does not start with the path; it is its own reason.
TEST_F(FileStepTest, AKeyImportRefusalIsItsOwnReason) {
    const std::string key = dir_.Write("key.bin", test::RandomBytes(4096, 3));
    const std::string path = dir_.Write("a.bin", "data");
    // Set by hand because Run would turn the key file off; the decryption below changes the
    // operation and keeps the rest.
    session_.context.operation = kOperationEncrypt;
    session_.context.useKeyFile = true;
    session_.context.keyFilePath = key;
    session_.context.keyMask.clear();
    ASSERT_EQ(ProcessListedFile(session_, path).kind, Kind::Done);
    // The first field of the index sequence, 88 bytes before the end of a
    // trailer with a check value, no longer holds a number.
    std::string bytes = ReadAll(path);
    // Seven characters replace seven, so the size and the place of the trailer stay the same: in a
    // file of 1000 bytes, offsets 912 to 918 are overwritten.
    bytes.replace(bytes.size() - 88, 7, "x      ");
    test::WriteAll(path, bytes);

    session_.context.operation = kOperationDecrypt;
    const FileOutcome outcome = ProcessListedFile(session_, path);
    ASSERT_EQ(outcome.kind, Kind::Refused);
    EXPECT_EQ(outcome.refusal.kind, MessageKind::Error);
    EXPECT_EQ(outcome.refusal.message,
              "Processing of " + path + " skipped. Invalid index sequence.");
    EXPECT_EQ(outcome.refusal.reason, outcome.refusal.message);
}

TEST_F(FileStepTest, AFailedRenameKeepsTheNameAndCarriesTheErrorNumber) {
    // Needs a file system that tells case apart; elsewhere both names are one file and the second
    // Write would replace the first.
    const std::string upper = dir_.Write("Report.TXT", "mine");
    const std::string lower = dir_.Write("report.txt", "theirs");
    const FileOutcome outcome = Run(kOperationEncrypt, upper, "pw");
    EXPECT_EQ(outcome.kind, Kind::KeptName);
    // With KeptName this is the name that was wanted, not where the file is: the encrypted data is
    // still under upper.
    EXPECT_EQ(outcome.renamed.newFullName, lower);
    EXPECT_EQ(outcome.renamed.error, EEXIST);
    EXPECT_NE(ReadAll(upper), "mine");  // processed all the same
    EXPECT_EQ(ReadAll(lower), "theirs");
}

}  // namespace
}  // namespace tw
