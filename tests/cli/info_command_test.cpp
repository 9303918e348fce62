/*
 * Checks the info command, which prints path, size and format for each file, separated by tabs.
 * The tests put files into a known state, by encrypting them, by appending a tag by hand or by
 * breaking off an encryption half way, and then compare the lines info prints. They also fix what
 * belongs on standard error and which exit status goes with it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cipher/trailer.h"
#include "cli_fixture.h"
#include "processing/file_step.h"
#include "settings/settings_file.h"

namespace tw::cli::test {
namespace {

using tw::test::SizeOf;

// Builds the line expected from info. The size is measured when this is called, so the file must
// already be in its final state; tests use it where the size is not the point.
std::string Line(const std::string& path, const std::string& shown) {
    return path + "\t" + std::to_string(SizeOf(path)) + "\t" + shown + "\n";
}

// Covers chained, unchained, plain and empty files in one run. The chained file grows from 11
// bytes to 43, and an empty file is an ordinary case with size 0.
TEST_F(CliTest, InfoWritesOneTabSeparatedLinePerFile) {
    const std::string password = PasswordFile("pw");
    const std::string key = keys.Write("key.bin", tw::test::RandomBytes(2000, 1));
    const std::string chained = dir.Write("chained.bin", "binary data");
    const std::string imported = dir.Write("imported.txt", "text data");
    const std::string plain = dir.Write("plain.txt", "plain");
    const std::string empty = dir.Write("empty", "");
    ASSERT_EQ(Run({"encrypt", "--chain", "--password-file", password, chained}).status, 0);
    ASSERT_EQ(Run({"encrypt", "--engine", "text", "--no-chain", "--key-file", key,
                   "--password-file", password, imported})
                  .status,
              0);

    // A plain file right after a chained one shows no CBC.
    const CliRun run = Run({"info", chained, plain, imported, empty});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, chained + "\t43\tBINARY CBC\n" + plain + "\t5\tNONENCODED\n" +
                           Line(imported, "ASCII IMPORT") + empty + "\t0\tNONENCODED\n");
}

// A file left half encrypted looks plain by its tail; info says what it is.
TEST_F(CliTest, InfoTellsOfAHalfProcessedFile) {
    const std::string path = dir.Write("half.bin", tw::test::RandomBytes(200000, 2));
    Session session;
    session.settings = SettingsRecord::Defaults();
    // The journal goes beside the fixture's settings file, so that the info run below can find the
    // record of the unfinished work.
    session.journal.emplace(JournalDirectoryBeside(settingsPath));
    session.pacing.pagesPerWindow = 4;
    session.context.operation = kOperationEncrypt;
    session.context.password = "pw";
    // Breaks off the encryption from inside a progress report: the fifth call throws, so the file
    // must be large enough for at least five reports before it is done. An int is thrown so that
    // EXPECT_THROW can tell it from a library error.
    struct Stop : desktop::Progress {
        int calls = 0;
        void FileProgress(const std::string&, std::int64_t, std::int64_t) override {
            if (++calls == 5) throw 0;
        }
        void FileFinished(const std::string&) override {}
    } stop;
    // The session holds only a pointer, so stop has to live until the processing call has
    // returned.
    session.progress = &stop;
    EXPECT_THROW(ProcessListedFile(session, path), int);

    const CliRun run = Run({"info", path});
    // A half-processed file still gets its normal line; the status 1 and the message on standard
    // error carry the warning.
    EXPECT_EQ(run.status, 1);
    // Its room for the trailer is reserved already, and its tail says nothing.
    EXPECT_EQ(run.out, Line(path, "NONENCODED"));
    EXPECT_THAT(run.err, ::testing::HasSubstr(path + " was left half encrypted"));
    EXPECT_THAT(run.err, ::testing::HasSubstr("run \"tarnwheel-cli recover\""));
}

// Driven by the program's own table of tags, so a new row is tested without a change here,
// provided its tag has the same length: 121 is 100 filler bytes plus a tag of 21.
TEST_F(CliTest, InfoShowsEveryTagItRecognises) {
    std::string expected;
    std::vector<std::string> args = {"info"};
    int k = 0;
    for (const TagRow& row : KnownTags()) {
        const std::string path =
            dir.Write("tagged" + std::to_string(k++), std::string(100, 'x') + std::string(row.tag));
        std::string shown(FormatWord(row.format));
        // toupper is undefined for negative values, and a plain char may be negative, hence the
        // cast to unsigned char.
        for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        expected += path + "\t121\t" + shown + (row.chained ? " CBC" : "") + "\n";
        args.push_back(path);
    }
    const CliRun run = Run(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
}

// The missing file is named first, so the line for the second one proves that info went on after
// the error.
TEST_F(CliTest, InfoReportsAMissingFileAndGoesOn) {
    const std::string missing = dir.File("gone.txt");
    const std::string plain = dir.Write("here.txt", "here");
    const CliRun run = Run({"info", missing, plain});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, plain + "\t4\tNONENCODED\n");
    EXPECT_EQ(run.err, "tarnwheel-cli info: " + missing + ": no such file\n");
}

TEST_F(CliTest, InfoShowsAReadOnlyFileThatEncryptRefusesToRewrite) {
    // A folder of its own is mounted here, so the password file and the fixture's other files stay
    // writable.
    tw::test::TempDir readOnly;
    std::string reason;
    // Mounting needs rights that many test environments lack; the test is then skipped with the
    // reason.
    if (!readOnly.MountTmpfs(1 << 20, &reason)) GTEST_SKIP() << reason;
    const std::string password = PasswordFile("pw");
    const std::string sealed = readOnly.Write("sealed.bin", "binary data");
    const std::string plain = readOnly.Write("plain.txt", "plain");
    // Has to happen before the remount, while the file can still be rewritten.
    ASSERT_EQ(Run({"encrypt", "--chain", "--password-file", password, sealed}).status, 0);
    if (!readOnly.RemountReadOnly(true, &reason)) GTEST_SKIP() << reason;

    const CliRun info = Run({"info", sealed, plain});
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.err, "");
    EXPECT_EQ(info.out, sealed + "\t43\tBINARY CBC\n" + plain + "\t5\tNONENCODED\n");

    const CliRun encrypt = Run({"encrypt", "--password-file", password, plain});
    EXPECT_EQ(encrypt.status, 3);
    EXPECT_THAT(encrypt.err, ::testing::HasSubstr(plain + "\" for writing"));
    EXPECT_THAT(encrypt.err, ::testing::HasSubstr("must be writable"));
    // Made writable again so that the files in it can be removed afterwards.
    readOnly.RemountReadOnly(false, nullptr);
}

}  // namespace
}  // namespace tw::cli::test
