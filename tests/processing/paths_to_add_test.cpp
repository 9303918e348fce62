/*
 * Checks how names from a drop or a start argument become files to add. The folder tests build a
 * small tree, make it the current folder so that relative names resolve, and compare the files and
 * refused names that ExpandPathsToAdd returns, order included. The table of URI lists runs on text
 * alone and needs no files on disk.
 */
#include "processing/paths_to_add.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "processing/directory_listing.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A folder of every kind of entry a drop or a start argument can name:
//   notes.txt, .hidden, Key.bin, folder/{b.txt, A.txt, .secret, sub/deep.txt},
//   link -> notes.txt, dangling -> nowhere, fifo, folderlink -> folder
class PathsToAddTest : public testing::Test {
  protected:
    void SetUp() override {
        oldCwd_ = CurrentDirectory();
        dir.Write("notes.txt", "n");
        dir.Write(".hidden", "h");
        dir.Write("Key.bin", "k");
        ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0700), 0);
        dir.Write("folder/b.txt", "b");
        dir.Write("folder/A.txt", "a");
        dir.Write("folder/.secret", "s");
        ASSERT_EQ(mkdir(dir.File("folder/sub").c_str(), 0700), 0);
        dir.Write("folder/sub/deep.txt", "d");
        ASSERT_EQ(symlink("notes.txt", dir.File("link").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", dir.File("dangling").c_str()), 0);
        ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
        ASSERT_EQ(symlink(dir.File("folder/sub").c_str(), dir.File("sublink").c_str()), 0);
        ASSERT_TRUE(ChangeCurrentDirectory(dir.path()));
        // Read back rather than copied from dir.path(): if the temporary path runs through a link
        // the two spellings can differ, and In() must build names that begin as the expanded ones
        // do.
        root = CurrentDirectory();
    }
    // The current folder belongs to the whole process; left changed, it would alter what relative
    // names mean in later tests.
    void TearDown() override { ChangeCurrentDirectory(oldCwd_); }
    std::string In(const std::string& name) const { return JoinPath(root, name); }

    test::TempDir dir;
    std::string root;

  private:
    std::string oldCwd_;
};

TEST_F(PathsToAddTest, FilesStandForThemselvesInFullEvenHiddenOrThroughALink) {
    // folder is a real directory, so folder/.. can be folded away, leaving Key.bin. The link keeps
    // its own name instead of turning into notes.txt.
    const PathsToAdd got =
        ExpandPathsToAdd({"notes.txt", In(".hidden"), "./folder/../Key.bin", "link"});
    EXPECT_THAT(got.files, ElementsAre(In("notes.txt"), In(".hidden"), In("Key.bin"), In("link")));
    EXPECT_THAT(got.refused, IsEmpty());
}

TEST_F(PathsToAddTest, AFolderStandsForTheFilesItsListShowsNotHiddenNotDeeper) {
    // The folder's files take its place in the list, ahead of notes.txt, and come sorted: b.txt
    // was written first, yet A.txt leads.
    const PathsToAdd got = ExpandPathsToAdd({"folder/", In("notes.txt")});
    EXPECT_THAT(got.files, ElementsAre(In("folder/A.txt"), In("folder/b.txt"), In("notes.txt")));
    EXPECT_THAT(got.refused, IsEmpty());
    EXPECT_THAT(ExpandPathsToAdd({"folder/sub"}).files, ElementsAre(In("folder/sub/deep.txt")));
}

TEST_F(PathsToAddTest, DotDotAfterALinkedFolderIsNotFoldedAway) {
    // sublink/.. is folder/ on disk, not the temporary folder the text suggests.
    const PathsToAdd got = ExpandPathsToAdd({"sublink/../b.txt"});
    EXPECT_THAT(got.files, ElementsAre(In("sublink/../b.txt")));
    EXPECT_EQ(test::ReadAll(got.files[0]), "b");
}

TEST_F(PathsToAddTest, WhatIsNeitherFileNorFolderIsRefusedAsGiven) {
    // dangling is a link without a target; fifo and /dev/null exist but are neither regular files
    // nor folders. The empty name must not come to stand for the current folder.
    const PathsToAdd got =
        ExpandPathsToAdd({"missing.txt", "dangling", "fifo", "/dev/null", "", "notes.txt"});
    EXPECT_THAT(got.files, ElementsAre(In("notes.txt")));
    EXPECT_THAT(got.refused, ElementsAre("missing.txt", "dangling", "fifo", "/dev/null", ""));
}

TEST_F(PathsToAddTest, ADragIsTakenWhenItNamesAnyFileOrFolder) {
    EXPECT_TRUE(AnyFileOrFolder({"fifo", "notes.txt"}));
    EXPECT_TRUE(AnyFileOrFolder({In("folder")}));
    EXPECT_FALSE(AnyFileOrFolder({"fifo", "dangling", "missing", ""}));
    EXPECT_FALSE(AnyFileOrFolder({}));
}

struct UriListCase {
    const char* name;
    std::string list;
    std::vector<std::string> paths;
};

void PrintTo(const UriListCase& c, std::ostream* os) {
    *os << c.name;
}

class UriListTest : public testing::TestWithParam<UriListCase> {};

TEST_P(UriListTest, TakesTheLocalPathsBytesAsEncoded) {
    EXPECT_EQ(LocalPathsFromUriList(GetParam().list), GetParam().paths);
}

// Decoding yields raw bytes: %20 becomes a space and %E9 the single byte 0xE9, with no conversion
// to UTF-8. Scheme and localhost match in either case, and a line that yields no local path is
// dropped without ending the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, UriListTest,
    testing::Values(
        UriListCase{"TwoFilesCrLf", "file:///a/b.txt\r\nfile:///c%20d\r\n", {"/a/b.txt", "/c d"}},
        UriListCase{"LastLineWithoutBreak", "file:///a\nfile:///b", {"/a", "/b"}},
        UriListCase{"NotUtf8", "file:///caf%E9.txt\r\n", {"/caf\xe9.txt"}},
        UriListCase{
            "LocalhostAndNoHost", "file://LocalHost/x\nfile:/y\nFILE:///z", {"/x", "/y", "/z"}},
        UriListCase{"CommentsAndBlankLines", "# from a file manager\r\n\r\nfile:///x\r\n", {"/x"}},
        UriListCase{"OtherHostsAndSchemes",
                    "file://server/share/x\nhttps://example.org/y\nsmb://h/z\nfile:relative",
                    {}},
        UriListCase{"QueryAndFragmentAreNoPartOfTheName",
                    "file:///a.txt?x=1\nfile:///b#top",
                    {"/a.txt", "/b"}},
        UriListCase{"BrokenPercentStaysAsItIs", "file:///100%\nfile:///%zz%4", {"/100%", "/%zz%4"}},
        // "/etc/passwd%00.txt" would reach the system as /etc/passwd.
        UriListCase{"NulCutsNothingShort", "file:///etc/passwd%00.txt\nfile:///ok", {"/ok"}}),
    test::RowName{});

TEST_F(PathsToAddTest, ANameWithANulNamesNothing) {
    // The NUL is appended as a counted string because a literal would end there. Cut at the NUL,
    // the name would be the existing notes.txt, so a check through a C string alone would accept
    // it.
    const std::string cut = In("notes.txt") + std::string(1, '\0') + ".more";
    EXPECT_FALSE(AnyFileOrFolder({cut}));
    const PathsToAdd got = ExpandPathsToAdd({cut});
    EXPECT_THAT(got.files, IsEmpty());
    EXPECT_EQ(got.refused.size(), 1u);
}

}  // namespace
}  // namespace tw
