/*
 * Runs whole commands on folders of files and compares exit status, standard output, standard
 * error and the bytes left on disk. Expected output is mostly written out in full, so a change in
 * wording or in the order of the walk shows up here. The first tests cover which files a command
 * picks up; the later ones cover how much it says about them, from quiet to verbose. Files are
 * made anew in each test, because encryption rewrites them in place.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_fixture.h"

namespace tw::cli::test {
namespace {

using ::testing::HasSubstr;
using tw::test::RandomBytes;
using tw::test::ReadAll;

class FolderTest : public CliTest {
  protected:
    void Folder(const std::string& name) { ASSERT_EQ(mkdir(dir.File(name).c_str(), 0700), 0); }
};

// A round trip through a tree that also holds the key and password files. Both must survive
// encryption and decryption untouched, or the second command could not read the secrets the first
// one used.
TEST_F(FolderTest, RecursionEncryptsEveryFileBelowButTheKeyAndPasswordFiles) {
    Folder("docs");
    Folder("docs/old");
    // The upper-case letters matter: encryption gives the file the lower-case name top.txt, and
    // decryption leaves that name in place.
    const std::string top = dir.Write("docs/Top.TXT", "top level");
    const std::string deep = dir.Write("docs/old/deep.bin", RandomBytes(40000, 2));
    // Kept beside the data, where a careless walk would encipher them.
    const std::string key = dir.Write("docs/old/key.bin", RandomBytes(3000, 4));
    const std::string password = dir.Write("docs/pass", "mask\n");
    const std::string docs = dir.File("docs");

    const CliRun run = Run({"encrypt", "-r", "--key-file", key, "--password-file", password, docs});
    ASSERT_EQ(run.status, 0) << run.err;
    // Files and folders are sorted together without regard to case, so "old" and what lies in it
    // come before "Top.TXT". By byte value "T" would come first.
    EXPECT_EQ(run.out, deep + ": encrypted as " + deep + "\n" + top + ": encrypted as " +
                           dir.File("docs/top.txt") + "\n");
    EXPECT_EQ(ReadAll(key), RandomBytes(3000, 4));
    EXPECT_EQ(ReadAll(password), "mask\n");

    const CliRun info = Run({"info", "--recursive", docs});
    EXPECT_EQ(info.status, 0);
    // 40089 is the 40000 bytes of data plus 89 that encryption added.
    EXPECT_THAT(info.out, HasSubstr(deep + "\t40089\tBINARY IMPORT\n"));
    // info is given no password file here, so docs/pass is listed like any other file; its 5
    // bytes, "mask" and a line feed, show that it was not enciphered.
    EXPECT_THAT(info.out, HasSubstr(dir.File("docs/pass") + "\t5\tNONENCODED\n"));

    const CliRun back =
        Run({"decrypt", "-r", "--key-file", key, "--password-file", password, docs});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(ReadAll(deep), RandomBytes(40000, 2));
    EXPECT_EQ(ReadAll(dir.File("docs/top.txt")), "top level");
}

// Passing over an operand is reported on standard output, yet the exit status is 1, so a script
// can tell that not everything was done.
TEST_F(FolderTest, WithoutRecursionAFolderIsPassedOver) {
    Folder("docs");
    const std::string inside = dir.Write("docs/a.txt", "inside");
    const CliRun run = Run({"encrypt", "--password-file", PasswordFile("pw"), dir.File("docs")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, dir.File("docs") + ": skipped, not a regular file\n");
    EXPECT_EQ(ReadAll(inside), "inside");
}

TEST_F(FolderTest, DoubleDashMakesAnOptionLikeNameAFile) {
    // Given a null buffer and size 0, getcwd allocates the result itself, which is why it is freed
    // below.
    char* before = getcwd(nullptr, 0);
    ASSERT_NE(before, nullptr);
    // The operand has to be the bare "-r"; a full path would not begin with a dash and would prove
    // nothing.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    dir.Write("-r", "a file called -r");
    const CliRun run = Run({"encrypt", "--password-file", PasswordFile("pw"), "--", "-r"});
    // The working directory belongs to the whole process, so it is restored before any check on
    // the run.
    EXPECT_EQ(chdir(before), 0);
    free(before);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "-r: encrypted as -r\n");
    EXPECT_NE(ReadAll(dir.File("-r")), "a file called -r");
}

// ---- What a command says ---------------------------------------------------

struct VerbosityRow {
    const char* name;
    std::vector<std::string> options;
    std::string out;  // {A}, {B} and {LINK} stand for the paths
    std::string err;
};

class WhatACommandSays : public FolderTest, public ::testing::WithParamInterface<VerbosityRow> {};

// One folder offers the three cases a command can talk about: a.txt is already encrypted, b.txt is
// plain, and c-link is a symbolic link that the walk leaves out.
TEST_P(WhatACommandSays, AsMuchAsAsked) {
    const VerbosityRow& row = GetParam();
    Folder("f");
    const std::string password = PasswordFile("pw");
    const std::string a = dir.Write("f/a.txt", "already encrypted");
    // Encrypted with --chain so that the skip message has a CBC to show.
    ASSERT_EQ(Run({"encrypt", "--chain", "--password-file", password, a}).status, 0);
    const std::string b = dir.Write("f/b.txt", "plain");
    const std::string link = dir.File("f/c-link");
    ASSERT_EQ(symlink("b.txt", link.c_str()), 0);

    std::vector<std::string> args = {"encrypt", "--password-file", password, "-r"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.push_back(dir.File("f"));
    const CliRun run = Run(args);

    auto expand = [&](std::string text) {
        for (const auto& [name, path] : std::vector<std::pair<std::string, std::string>>{
                 {"{LINK}", link}, {"{A}", a}, {"{B}", b}}) {
            // Searches again after each replacement, since a name can occur twice: "{B}: encrypted
            // as {B}" needs two rounds. The loop ends only because no path contains a placeholder
            // itself.
            for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
                text.replace(at, name.size(), path);
            }
        }
        return text;
    };
    // The status is 1 at every level, because a.txt is passed over each time; the options change
    // what is said and not the outcome.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, expand(row.out));
    EXPECT_EQ(run.err, row.err);
}

// Quiet drops the line for a success but keeps the one for a skipped file. Verbose adds the
// format, the link and a closing count on standard error, where the link is not among the files
// passed over. In the last row -q follows --verbose and gives the quiet output.
INSTANTIATE_TEST_SUITE_P(
    Levels, WhatACommandSays,
    ::testing::Values(
        VerbosityRow{"Normal",
                     {},
                     "{A}: skipped, already encrypted (BINARY CBC)\n{B}: encrypted as {B}\n",
                     ""},
        VerbosityRow{"Quiet", {"--quiet"}, "{A}: skipped, already encrypted (BINARY CBC)\n", ""},
        VerbosityRow{"Verbose",
                     {"-v"},
                     "{A}: skipped, already encrypted (BINARY CBC)\n"
                     "{B}: encrypted as {B} (BINARY)\n"
                     "{LINK}: left out, a symbolic link, not followed\n",
                     "tarnwheel-cli encrypt: 1 file encrypted, 1 passed over\n"},
        VerbosityRow{"LastOneWins",
                     {"--verbose", "-q"},
                     "{A}: skipped, already encrypted (BINARY CBC)\n",
                     ""}),
    RowName());

TEST_F(FolderTest, VerboseDecryptionTellsTheFormatTheFileHad) {
    const std::string password = PasswordFile("pw");
    const std::string a = dir.Write("a.txt", "some text");
    ASSERT_EQ(
        Run({"encrypt", "--engine", "text", "--chain", "--password-file", password, a}).status, 0);
    const CliRun run = Run({"decrypt", "-v", "--password-file", password, a});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, a + ": decrypted as " + a + " (was ASCII CBC)\n");
    // The summary has no "passed over" part when that count is zero.
    EXPECT_EQ(run.err, "tarnwheel-cli decrypt: 1 file decrypted\n");
}

TEST_F(FolderTest, ShortOptionsGoTogether) {
    Folder("f");
    const std::string a = dir.Write("f/a.txt", "text");
    const CliRun run =
        Run({"encrypt", "-rq", "--password-file", PasswordFile("pw"), dir.File("f")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // With -q the output is empty either way, so only the changed contents prove that -r took
    // effect too.
    EXPECT_NE(ReadAll(a), "text");
}

}  // namespace
}  // namespace tw::cli::test
