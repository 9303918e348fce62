/*
 * Checks what StatusOf, PathExists and SameFile report about real files, links, a pipe and missing
 * names made in a temporary folder. StatusOf follows links and gives a kind or an errno value,
 * while PathExists looks at the name itself. The flag of SameFile decides whether a symbolic link
 * counts as the file it leads to.
 */
#include "files/file_status.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using Kind = FileStatus::Kind;
using test::TempDir;

TEST(FileStatus, SaysWhatANameLeadsTo) {
    TempDir dir;
    const std::string file = dir.Write("a.txt", "a");
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string dangling = dir.File("dangling");
    ASSERT_EQ(::symlink(dir.File("none").c_str(), dangling.c_str()), 0);
    const std::string link = dir.File("link");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);

    EXPECT_EQ(StatusOf(file).kind, Kind::Regular);
    EXPECT_EQ(StatusOf(link).kind, Kind::Regular);
    EXPECT_EQ(StatusOf(dir.path()).kind, Kind::Directory);
    EXPECT_EQ(StatusOf(fifo).kind, Kind::Other);
    EXPECT_TRUE(StatusOf(fifo).IsFile());
    EXPECT_FALSE(StatusOf(dir.path()).IsFile());
    EXPECT_EQ(StatusOf(dir.File("none")).error, ENOENT);
    // a.txt is a file, so a path that goes on below it gives ENOTDIR, not ENOENT.
    EXPECT_EQ(StatusOf(file + "/below").error, ENOTDIR);

    // A link to nothing leads nowhere, but its name is taken.
    EXPECT_FALSE(StatusOf(dangling).IsThere());
    EXPECT_TRUE(PathExists(dangling));
    EXPECT_FALSE(PathExists(dir.File("none")));
}

TEST(FileStatus, SameFileComparesIdentityNotPaths) {
    TempDir dir;
    const std::string file = dir.Write("a.txt", "a");
    // The content equals that of a.txt, so only the identity of the file can tell the two apart.
    const std::string other = dir.Write("b.txt", "a");
    const std::string hard = dir.File("hard");
    ASSERT_EQ(::link(file.c_str(), hard.c_str()), 0);
    const std::string soft = dir.File("soft");
    ASSERT_EQ(::symlink(file.c_str(), soft.c_str()), 0);

    EXPECT_TRUE(SameFile(file, hard, false));
    EXPECT_TRUE(SameFile(file, dir.path() + "/./a.txt", false));
    EXPECT_TRUE(SameFile(file, soft, true));
    EXPECT_FALSE(SameFile(file, soft, false));
    EXPECT_FALSE(SameFile(file, other, true));
    EXPECT_FALSE(SameFile(file, dir.File("none"), true));
}

}  // namespace
}  // namespace tw
