/*
 * Exercises the plain functions that supply lists to a file selection dialog: mask matching,
 * case-blind sorted insertion, the mount table, folder listings and the folder tree. The mask and
 * mount table tests work on strings alone, while the listing and tree tests build a small
 * temporary folder and read it back. The functions lean on each other: a pattern made from a file
 * name must match that name again, and the index found for a path refers to the parsed volume
 * list.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "processing/directory_listing.h"
#include "processing/directory_tree.h"
#include "processing/file_mask.h"
#include "processing/mounted_volumes.h"
#include "processing/sorted_insertion.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using testing::ElementsAre;

struct MaskCase {
    const char* name;
    const char* file;
    const char* mask;
    bool matches;
};

class FileMaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(FileMaskTest, Matches) {
    const auto& c = GetParam();
    EXPECT_EQ(MatchesFileMask(c.file, c.mask), c.matches) << c.file << " under " << c.mask;
}

// Patterns are tried one by one between semicolons, and one match is enough. The pattern "*. "
// with a space stands for names without an extension, while "*." matches a name that really ends
// in a dot. The first field becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Masks, FileMaskTest,
    testing::Values(MaskCase{"AllListsDotted", "a.txt", "*.*", true},
                    MaskCase{"AllListsUndotted", "README", "*.*", true},
                    MaskCase{"ExtensionIgnoresCase", "NOTES.TXT", "*.txt", true},
                    MaskCase{"OtherExtension", "notes.txt.bak", "*.txt", false},
                    MaskCase{"LastExtensionCounts", "archive.tar.gz", "*.gz", true},
                    MaskCase{"NoExtensionPattern", "Makefile", "*. ", true},
                    MaskCase{"NoExtensionRefusesDotted", "a.txt", "*. ", false},
                    MaskCase{"TrailingDotIsItsOwnPattern", "odd.", "*.", true},
                    MaskCase{"QuestionMarkOneCharacter", "a1.key", "a?.key", true},
                    MaskCase{"QuestionMarkNotTwo", "a12.key", "a?.key", false},
                    MaskCase{"SeveralPatterns", "k.key", "*.txt;*.key", true},
                    MaskCase{"SeveralPatternsNone", "k.doc", "*.txt;*.key", false},
                    MaskCase{"EmptyMaskListsNothing", "a", "", false}),
    [](const testing::TestParamInfo<MaskCase>& row) { return row.param.name; });

TEST(FilePatternOf, StarAndLowerCaseExtensionOrStarDotSpace) {
    EXPECT_EQ(FilePatternOf("Report.TXT"), "*.txt");
    EXPECT_EQ(FilePatternOf("a.tar.GZ"), "*.gz");
    EXPECT_EQ(FilePatternOf("Makefile"), "*. ");
    // Every pattern shows the file it was made from.
    for (const char* name : {"Report.TXT", "a.tar.GZ", "Makefile", "odd."}) {
        // A name ending in a dot is included here because it is neither undotted nor followed by
        // extension characters.
        EXPECT_TRUE(MatchesFileMask(name, FilePatternOf(name))) << name;
    }
}

TEST(SortedInsertPosition, IgnoresCaseAndPutsEqualNamesAfterEarlierOnes) {
    std::vector<std::string> list;
    for (const char* path : {"/x/b", "/x/A", "/x/a", "/x/C", "/x/B"}) {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(SortedInsertPosition(list, path)),
                    path);
    }
    // Step by step: b; A goes before b; a goes after its equal A; C goes last; B goes after its
    // equal b and before C.
    EXPECT_THAT(list, ElementsAre("/x/A", "/x/a", "/x/b", "/x/B", "/x/C"));
}

TEST(MountedVolumes, KeepsRealFileSystemsSortedAndDecodesEscapes) {
    const char* table =
        "proc /proc proc rw 0 0\n"
        "/dev/sda1 / ext4 rw 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "cgroup /sys/fs/cgroup/cpu cgroup rw 0 0\n"
        "/dev/sdb1 /media/ana/USB\\040Stick vfat rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n";
    // The proc, cgroup and squashfs lines and the tmpfs on /dev/shm drop out, the repeated /home
    // is kept once, and \040, octal for a space, is decoded.
    const auto volumes = ParseMountedVolumes(table);
    EXPECT_THAT(volumes, ElementsAre("/", "/home", "/media/ana/USB Stick", "/tmp"));
    EXPECT_THAT(ParseMountedVolumes(""), ElementsAre("/"));

    EXPECT_EQ(VolumeOf("/home/ana/a.txt", volumes), 1);
    EXPECT_EQ(VolumeOf("/home", volumes), 1);
    // A shared prefix is not enough: the match must end at a path separator, so /homework belongs
    // to "/" at index 0 and not to /home at index 1.
    EXPECT_EQ(VolumeOf("/homework", volumes), 0);
    EXPECT_EQ(VolumeOf("/media/ana/USB Stick/x", volumes), 2);
    // With no volumes there is not even "/" to fall back on, hence -1.
    EXPECT_EQ(VolumeOf("/x", {}), -1);
}

TEST(DirectoryListing, ListsVisibleFilesAndFoldersSortedWithoutCase) {
    test::TempDir dir;
    for (const char* name : {"b.txt", "A.TXT", "c.key", ".hidden", "Makefile"})
        dir.Write(name, "x");
    ASSERT_EQ(mkdir(dir.File("Sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.File("another").c_str(), 0700), 0);
    ASSERT_EQ(symlink(dir.File("c.key").c_str(), dir.File("link.key").c_str()), 0);
    // A link whose target is missing is left out of the listing, whereas link.key, which leads to
    // a real file, appears under its own name.
    ASSERT_EQ(symlink(dir.File("missing").c_str(), dir.File("broken.key").c_str()), 0);

    EXPECT_THAT(ListFiles(dir.path(), "*.*"),
                ElementsAre("A.TXT", "b.txt", "c.key", "link.key", "Makefile"));
    EXPECT_THAT(ListFiles(dir.path(), "*.txt"), ElementsAre("A.TXT", "b.txt"));
    EXPECT_THAT(ListSubdirectories(dir.path()), ElementsAre("another", "Sub"));
    EXPECT_TRUE(ListFiles(dir.File("nowhere"), "*.*").empty());
}

TEST(DirectoryTree, OpenFoldersDownToTheDirectoryThenItsSubfolders) {
    test::TempDir dir;
    ASSERT_EQ(mkdir(dir.File("inner").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.File("inner/x").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.File("inner/Y").c_str(), 0700), 0);
    const std::string inner = NormalDirectory(dir.File("inner"));
    const DirectoryTree tree(inner);

    const auto& rows = tree.rows();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "/");
    EXPECT_EQ(tree.PathOf(0), "/");
    const int current = tree.currentRow();
    EXPECT_EQ(rows[static_cast<std::size_t>(current)].name, "inner");
    EXPECT_EQ(tree.PathOf(current), inner);
    // The rows down to the current one form a single chain of open folders, so a row's level
    // equals its index. For /tmp/T/inner, "/" is row 0 and inner is row 3.
    for (int row = 0; row <= current; ++row) {
        EXPECT_TRUE(rows[static_cast<std::size_t>(row)].open);
        EXPECT_EQ(rows[static_cast<std::size_t>(row)].level, row);
    }
    // Nothing follows the current row but its two subfolders: with inner at row 3 there are 6
    // rows, and siblings of the folders above are not listed.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(current) + 3);
    EXPECT_EQ(rows[static_cast<std::size_t>(current) + 1].name, "x");
    EXPECT_EQ(rows[static_cast<std::size_t>(current) + 2].name, "Y");
    EXPECT_FALSE(rows[static_cast<std::size_t>(current) + 2].open);
    EXPECT_EQ(rows[static_cast<std::size_t>(current) + 2].level, current + 1);
    EXPECT_EQ(tree.PathOf(current + 2), inner + "/Y");
    EXPECT_EQ(tree.PathOf(current - 1), NormalDirectory(dir.path()));
}

TEST(DirectoryListing, PathsAreJoinedAndNormalised) {
    EXPECT_EQ(JoinPath("/", "a"), "/a");
    EXPECT_EQ(JoinPath("/home/ana", "a"), "/home/ana/a");
    EXPECT_EQ(NormalDirectory("/a/b/../c/"), "/a/c");
    // On Linux /proc/self is a symbolic link to a directory. The answer keeps the link's own path,
    // so the climb stops there without resolving it.
    EXPECT_EQ(NearestExistingDirectory("/proc/self/no/such/dir"), "/proc/self");
}

}  // namespace
}  // namespace tw
