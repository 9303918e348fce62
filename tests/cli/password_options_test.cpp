/*
 * Checks where the password comes from: a descriptor, the first line of a file, or a prompt. Most
 * tests encrypt a file with one source and decrypt it with another or the same one; getting the
 * content back shows that both gave the same key. The fixture's terminal hands out prepared
 * answers and records the prompts, so a test can also pin how often and in which words the user is
 * asked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "cli_fixture.h"

namespace tw::cli::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using tw::test::ReadAll;

// A pipe cannot be rewound, so whatever the program read beyond the line feed would be lost to the
// next reader. The test reads the same descriptor afterwards and expects every byte after the
// first line.
TEST_F(CliTest, PasswordFdTakesOneLineAndLeavesTheRestUnread) {
    const std::string path = dir.Write("a.txt", "secret content");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string sent = "fd secret\nleft for someone else";
    ASSERT_EQ(write(fds[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    // With the writing end closed, a reader that goes on past the data meets the end of input
    // instead of waiting forever.
    close(fds[1]);

    const CliRun run = Run({"encrypt", "--password-fd", std::to_string(fds[0]), path});
    EXPECT_EQ(run.status, 0) << run.err;
    char rest[64] = {};
    const ssize_t n = read(fds[0], rest, sizeof rest);
    close(fds[0]);
    // read returns -1 on failure, which as an unsigned length would be enormous; the guard turns
    // it into an empty string.
    EXPECT_EQ(std::string(rest, n > 0 ? static_cast<std::size_t>(n) : 0), "left for someone else");

    const CliRun back = Run({"decrypt", "--password-file", PasswordFile("fd secret"), path});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(ReadAll(path), "secret content");
    EXPECT_TRUE(terminal.prompts.empty());
}

// What a password file holds against what the user types: the same key.
struct PasswordFileRow {
    const char* name;
    std::string fileBytes;
    std::string typed;
};

class PasswordFileLine : public CliTest, public ::testing::WithParamInterface<PasswordFileRow> {};

// Encrypts with the file and decrypts with the typed text, so any byte of the line ending left in
// the password would make the decryption fail.
TEST_P(PasswordFileLine, IsTheTypedPassword) {
    const std::string path = dir.Write("a.txt", "some content");
    ASSERT_EQ(Run({"encrypt", "--password-file", PasswordFile(GetParam().fileBytes), path}).status,
              0);
    // One answer is enough, because decryption does not ask for a repeat.
    terminal.answers = {GetParam().typed};
    const CliRun back = Run({"decrypt", path});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(ReadAll(path), "some content");
}

// Only the line ending is cut off: CR LF goes as a pair, while spaces at either end are part of
// the password. The RawBytes row holds bytes that are not valid UTF-8 and must arrive unchanged.
INSTANTIATE_TEST_SUITE_P(
    Files, PasswordFileLine,
    ::testing::Values(PasswordFileRow{"LineFeed", "pass word\n", "pass word"},
                      PasswordFileRow{"CrLf", "pass word\r\n", "pass word"},
                      PasswordFileRow{"NoLineEnding", "pass word", "pass word"},
                      PasswordFileRow{"OnlyTheFirstLine", "pass word\nsecond line\n", "pass word"},
                      PasswordFileRow{"RawBytes", "p\xc3\xa9 \xe9\xff\n", "p\xc3\xa9 \xe9\xff"},
                      PasswordFileRow{"SpacesKept", "  pw  \n", "  pw  "}),
    RowName());

TEST_F(CliTest, PromptAsksTwiceWhenEncryptingAndOnceWhenDecrypting) {
    const std::string path = dir.Write("a.txt", "typed at the terminal");
    terminal.answers = {"pw", "pw"};
    ASSERT_EQ(Run({"encrypt", path}).status, 0);
    EXPECT_THAT(terminal.prompts, ElementsAre("Password: ", "Repeat password: "));

    // The terminal keeps adding to its list of prompts, so the two from encryption are cleared
    // before decryption is checked.
    terminal.prompts.clear();
    terminal.answers = {"pw"};
    ASSERT_EQ(Run({"decrypt", path}).status, 0);
    EXPECT_THAT(terminal.prompts, ElementsAre("Password: "));
    EXPECT_EQ(ReadAll(path), "typed at the terminal");
}

// An empty answer is accepted here because the key file already supplies a key; without one the
// same two answers are refused, as the EmptyWithoutKeyFile row shows. Encryption still asks twice.
TEST_F(CliTest, WithAKeyFileThePromptAsksForTheMask) {
    const std::string key = keys.Write("key.bin", tw::test::RandomBytes(3000, 9));
    const std::string path = dir.Write("a.txt", "masked");
    terminal.answers = {"", ""};
    ASSERT_EQ(Run({"encrypt", "--key-file", key, path}).status, 0);
    EXPECT_THAT(terminal.prompts, ElementsAre("Key mask (Enter for none): ", "Repeat key mask: "));
    terminal.answers = {""};
    ASSERT_EQ(Run({"decrypt", "--key-file", key, path}).status, 0);
    EXPECT_EQ(ReadAll(path), "masked");
}

struct PromptFailureRow {
    const char* name;
    bool terminalAvailable;
    // The answers in the order they are asked for; nullopt stands for input that ends at that
    // prompt.
    std::vector<std::optional<std::string>> answers;
    const char* message;
};

class PromptFailure : public CliTest, public ::testing::WithParamInterface<PromptFailureRow> {};

// The file must keep its contents and standard output must stay empty, so the password has to be
// settled before any file is opened for rewriting.
TEST_P(PromptFailure, IsAUsageErrorAndTouchesNothing) {
    const PromptFailureRow& row = GetParam();
    const std::string path = dir.Write("a.txt", "untouched");
    terminal.available = row.terminalAvailable;
    terminal.answers.assign(row.answers.begin(), row.answers.end());

    const CliRun run = Run({"encrypt", path});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(row.message));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadAll(path), "untouched");
}

// Input that ends at the repeat prompt gives the same message as input that ends at the first, and
// is not reported as a mismatch.
INSTANTIATE_TEST_SUITE_P(
    Prompts, PromptFailure,
    ::testing::Values(
        PromptFailureRow{"NoTerminal", false, {}, "no terminal to ask on"},
        PromptFailureRow{"Mismatch", true, {"one", "two"}, "the passwords do not match"},
        PromptFailureRow{"InputEnds", true, {std::nullopt}, "no password entered"},
        PromptFailureRow{"InputEndsAtRepeat", true, {"one", std::nullopt}, "no password entered"},
        PromptFailureRow{"EmptyWithoutKeyFile", true, {"", ""}, "the password is empty"}),
    RowName());

}  // namespace
}  // namespace tw::cli::test
