/*
 * Checks what ListOperands makes of the paths named on a command line, using real folders, links
 * and a fifo on disk. The fixture builds one tree before each test, a test passes some of its
 * paths in, and Shown turns the result into short strings relative to the temporary root. Those
 * strings are compared in order, so a test pins the sequence of the list as well as its contents.
 */
#include "cli/file_walk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace tw::cli::test {
namespace {

using ::testing::ElementsAre;

// "F path" for a file to take in hand, "L path: why" for one left out,
// "X path: why" for a folder that could not be read.
std::vector<std::string> Shown(const std::vector<ListedPath>& listed, const std::string& root) {
    std::vector<std::string> shown;
    for (const ListedPath& path : listed) {
        std::string relative = path.path;
        // rfind with position 0 can match only at the very start, which makes it a prefix test.
        // With root "/t", "/t/top/a.txt" becomes "top/a.txt"; a path outside the root stays as it
        // is.
        if (relative.rfind(root + "/", 0) == 0) relative = relative.substr(root.size() + 1);
        switch (path.kind) {
            case ListedPath::Kind::File:
                shown.push_back("F " + relative);
                break;
            case ListedPath::Kind::LeftOut:
                shown.push_back("L " + relative + ": " + path.why);
                break;
            case ListedPath::Kind::Failed:
                shown.push_back("X " + relative + ": " + path.why);
                break;
        }
    }
    return shown;
}

class FileWalk : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdir makes a single level, so each parent has to come before its children.
        Folder("top");
        Folder("top/sub");
        Folder("top/sub/deeper");
        Folder("top/empty");
        dir.Write("top/B.txt", "b");
        dir.Write("top/a.txt", "a");
        dir.Write("top/.hidden", "h");
        dir.Write("top/sub/c.txt", "c");
        dir.Write("top/sub/deeper/d.txt", "d");
        dir.Write("top/key.bin", "key bytes");
        // A second name for the same inode: comparing path strings would not reveal it as the key
        // file.
        ASSERT_EQ(link(dir.File("top/key.bin").c_str(), dir.File("top/hard-key").c_str()), 0);
        // A relative target is resolved from the folder that holds the link, so this one leads to
        // top/a.txt.
        ASSERT_EQ(symlink("a.txt", dir.File("top/link-to-file").c_str()), 0);
        ASSERT_EQ(symlink("sub", dir.File("top/link-to-folder").c_str()), 0);
        ASSERT_EQ(mkfifo(dir.File("top/fifo").c_str(), 0600), 0);
    }
    void Folder(const std::string& name) { ASSERT_EQ(mkdir(dir.File(name).c_str(), 0700), 0); }

    tw::test::TempDir dir;
};

// The order ignores case: by byte value "B.txt" would come before "a.txt". The folder "empty"
// leaves no entry at all.
TEST_F(FileWalk, TakesRegularFilesInListOrderAndFollowsNoLink) {
    const auto listed =
        ListOperands({dir.File("top")}, true, {{dir.File("top/key.bin"), "the key file"}});
    EXPECT_THAT(
        Shown(listed, dir.path()),
        ElementsAre("F top/.hidden", "F top/a.txt", "F top/B.txt", "L top/fifo: not a regular file",
                    // The key file is known by its identity, under any name.
                    "L top/hard-key: the key file", "L top/key.bin: the key file",
                    "L top/link-to-file: a symbolic link, not followed",
                    "L top/link-to-folder: a symbolic link, not followed", "F top/sub/c.txt",
                    "F top/sub/deeper/d.txt"));
}

// With recursion off nothing is looked up: a folder and even a missing path come back as files to
// take in hand, and dealing with them falls to the command.
TEST_F(FileWalk, WithoutRecursionEachOperandStandsForItself) {
    const std::vector<std::string> operands = {dir.File("top"), dir.File("top/a.txt"),
                                               dir.File("missing")};
    EXPECT_THAT(Shown(ListOperands(operands, false), dir.path()),
                ElementsAre("F top", "F top/a.txt", "F missing"));
}

// Links met during the walk are left out with a reason, but one named as an operand stays in the
// list as a File entry, even with recursion on.
TEST_F(FileWalk, ALinkToAFolderNamedIsLeftForTheCommandToPassOver) {
    EXPECT_THAT(Shown(ListOperands({dir.File("top/link-to-folder")}, true), dir.path()),
                ElementsAre("F top/link-to-folder"));
}

TEST_F(FileWalk, AFileReachedTwiceIsListedOnceWhereItComesFirst) {
    const std::string sub = dir.File("top/sub");
    // c.txt is reached three ways: by name, through its folder, and by a spelling with "/./". Only
    // the first is kept, so two entries remain.
    const auto listed = ListOperands({sub + "/c.txt", sub, dir.path() + "/top/./sub/c.txt"}, true);
    EXPECT_THAT(Shown(listed, dir.path()),
                ElementsAre("F top/sub/c.txt", "F top/sub/deeper/d.txt"));

    // Two hard links are two names, each the user's to process.
    const auto links = ListOperands({dir.File("top/key.bin"), dir.File("top/hard-key")}, true);
    EXPECT_THAT(Shown(links, dir.path()), ElementsAre("F top/key.bin", "F top/hard-key"));
}

TEST_F(FileWalk, AFolderThatCannotBeReadIsNamedWithItsReason) {
    // Root passes over permission bits, so the chmod below would not make the folder unreadable.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    ASSERT_EQ(chmod(dir.File("top/sub").c_str(), 0), 0);
    const auto listed = ListOperands({dir.File("top/sub")}, true);
    // The mode is put back before the result is checked, so a failed expectation cannot leave a
    // folder that nobody can enter.
    ASSERT_EQ(chmod(dir.File("top/sub").c_str(), 0700), 0);
    EXPECT_THAT(Shown(listed, dir.path()), ElementsAre("X top/sub: Permission denied"));
}

}  // namespace
}  // namespace tw::cli::test
