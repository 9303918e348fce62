/*
 * Exercises the recover command on files whose encryption was broken off. The fixture stops a real
 * encryption inside the test itself, which leaves a half-processed file and a journal entry; the
 * commands started afterwards find that entry through the same settings path. From there the tests
 * follow the entry to different ends: work finished, password refused, or file gone and entry
 * forgotten. The last one names a file that has no entry.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "cli_fixture.h"
#include "processing/file_step.h"
#include "settings/settings_file.h"

namespace tw::cli::test {
namespace {

using ::testing::HasSubstr;

// A file that an encryption stopped part-way left half processed, with its
// entry in the journal beside the test's settings file.
class RecoverCommandTest : public CliTest {
  protected:
    // Throws from inside the fifth progress report, so ProcessListedFile is left by an exception
    // in mid-file. The bytes must be enough for five reports at this pacing, as 150000 are; a file
    // finished sooner would make EXPECT_THROW fail.
    std::string HalfEncrypted(const std::string& name, const std::string& bytes) {
        const std::string path = dir.Write(name, bytes);
        Session session;
        session.settings = SettingsRecord::Defaults();
        session.journal.emplace(JournalDirectoryBeside(settingsPath));
        session.pacing.pagesPerWindow = 4;
        session.context.operation = kOperationEncrypt;
        // A test that wants the recovery to succeed must hand over this same password.
        session.context.password = "pw";
        struct Stop : desktop::Progress {
            int calls = 0;
            void FileProgress(const std::string&, std::int64_t, std::int64_t) override {
                if (++calls == 5) throw 0;
            }
            void FileFinished(const std::string&) override {}
        } stop;
        session.progress = &stop;
        EXPECT_THROW(ProcessListedFile(session, path), int);
        return path;
    }
};

TEST_F(RecoverCommandTest, SaysWhatHappenedAndFinishesTheWork) {
    const std::string original = tw::test::RandomBytes(150000, 9);
    const std::string path = HalfEncrypted("half.bin", original);
    const std::string password = PasswordFile("pw\n");

    const CliRun listed = Run({"recover", "--list"});
    EXPECT_EQ(listed.out, path + "\n");
    EXPECT_THAT(listed.err, HasSubstr(path + " was left half encrypted"));
    EXPECT_TRUE(terminal.prompts.empty()) << "--list asks for no password";

    // An ordinary encrypt must leave the file alone: enciphering the finished part a second time
    // would spoil the round trip checked at the end.
    const CliRun encrypt = Run({"encrypt", "--password-file", password, path});
    EXPECT_EQ(encrypt.status, 1);
    EXPECT_THAT(encrypt.out, HasSubstr("skipped, half processed by an interrupted run"));

    const CliRun run = Run({"recover", "--password-file", password});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, path + ": finished\n");
    EXPECT_EQ(Run({"recover"}).out, "Nothing to recover: no file is half processed.\n");

    EXPECT_EQ(Run({"decrypt", "--password-file", password, path}).status, 0);
    EXPECT_TRUE(tw::test::ReadAll(path) == original);
}

TEST_F(RecoverCommandTest, AWrongPasswordIsRefused) {
    const std::string path = HalfEncrypted("half.bin", tw::test::RandomBytes(150000, 3));
    // Taken after the interruption, so the comparison at the end shows that a refused roll-back
    // changed nothing.
    const std::string half = tw::test::ReadAll(path);
    const CliRun run = Run({"recover", "--roll-back", "--password-file", PasswordFile("no\n")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, path + ": refused\n");
    EXPECT_THAT(run.err, HasSubstr("incorrect password"));
    EXPECT_TRUE(tw::test::ReadAll(path) == half);
}

// A file gone since is left alone; its entry can then be forgotten.
TEST_F(RecoverCommandTest, AFileGoneIsLeftAloneAndCanBeForgotten) {
    const std::string path = HalfEncrypted("gone.bin", tw::test::RandomBytes(150000, 4));
    ASSERT_EQ(::unlink(path.c_str()), 0);
    const CliRun run = Run({"recover", "--password-file", PasswordFile("pw\n")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, path + ": left alone\n");
    EXPECT_THAT(run.err, HasSubstr("it cannot be found"));

    // The bare option fails and drops nothing: the next call still finds the entry.
    EXPECT_EQ(Run({"recover", "--forget"}).status, 2) << "which entries, it must be told";
    const CliRun forgotten = Run({"recover", "--forget", path});
    EXPECT_EQ(forgotten.status, 0);
    EXPECT_EQ(forgotten.out, path + ": forgotten, left as it is\n");
    EXPECT_EQ(Run({"recover"}).out, "Nothing to recover: no file is half processed.\n");
}

// No encryption was interrupted here, so the journal has no entry for the file. Naming it
// explicitly still ends in status 1, even though the file exists and the password is readable.
TEST_F(RecoverCommandTest, ANameTheJournalDoesNotKnowIsSaidSo) {
    const std::string plain = dir.Write("plain.txt", "plain");
    const CliRun run = Run({"recover", "--password-file", PasswordFile("pw\n"), plain});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, plain + ": skipped, not half processed (the journal does not name it)\n");
}

}  // namespace
}  // namespace tw::cli::test
