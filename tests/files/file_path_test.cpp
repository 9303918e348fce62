/*
 * Checks how a path string is cut at its last slash into folder prefix, file name and folder, with
 * one table of rows that each run as a test of their own. Prefix and name must join back into the
 * input, so no byte may be lost or changed.
 */
#include "files/file_path.h"

#include <gtest/gtest.h>
#include "tests/support/row_name.h"

namespace tw {
namespace {

struct PathRow {
    const char* name;
    std::string path;
    std::string prefix;
    std::string fileName;
    std::string folder;
};

class FilePathSplit : public ::testing::TestWithParam<PathRow> {};

TEST_P(FilePathSplit, SplitsAtTheLastSlashByteForByte) {
    const PathRow& row = GetParam();
    EXPECT_EQ(FolderPrefixOf(row.path), row.prefix);
    EXPECT_EQ(FileNameOf(row.path), row.fileName);
    EXPECT_EQ(FolderPrefixOf(row.path) + FileNameOf(row.path), row.path);
    // The folder is the prefix without its closing slash, except that "/" stays "/" and an empty
    // prefix becomes ".".
    EXPECT_EQ(FolderOf(row.path), row.folder);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FilePathSplit,
    ::testing::Values(PathRow{"Full", "/home/u/Report.TXT", "/home/u/", "Report.TXT", "/home/u"},
                      PathRow{"AtTheRoot", "/a.txt", "/", "a.txt", "/"},
                      PathRow{"BareName", "a.txt", "", "a.txt", "."},
                      PathRow{"BareDots", "..", "", "..", "."}, PathRow{"Empty", "", "", "", "."},
                      PathRow{"Relative", "sub/{FE}x y.doc", "sub/", "{FE}x y.doc", "sub"},
                      PathRow{"NotUtf8", "/t/\xe9t\xe9.txt", "/t/", "\xe9t\xe9.txt", "/t"},
                      PathRow{"EndsInSlash", "/t/dir/", "/t/dir/", "", "/t/dir"}),
    test::RowName{});

}  // namespace
}  // namespace tw
