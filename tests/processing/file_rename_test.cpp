/*
 * Checks two levels of renaming against real files in a temporary folder: a bare rename that
 * refuses to overwrite, and the renaming of a processed file, which is driven by the session. The
 * second takes the current file, the operation and the scrambling setting from the session and
 * answers with success, an errno value and the new full path. The tests compare that answer with
 * what is left on disk.
 */
#include "processing/file_rename.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using test::Exists;
using test::ReadAll;
using test::TempDir;

TEST(RenameNoReplace, RenamesToAFreeName) {
    TempDir dir;
    const std::string from = dir.Write("a", "A");
    EXPECT_TRUE(RenameNoReplace(from, dir.File("b")));
    EXPECT_FALSE(Exists(from));
    EXPECT_EQ(ReadAll(dir.File("b")), "A");
}

TEST(RenameNoReplace, NeverReplacesAnExistingFile) {
    TempDir dir;
    const std::string from = dir.Write("Report.TXT", "upper");
    const std::string to = dir.Write("report.txt", "lower");
    // Cleared first, so that the EEXIST seen below must come from this call and not from an
    // earlier one.
    errno = 0;
    EXPECT_FALSE(RenameNoReplace(from, to));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadAll(from), "upper");
    EXPECT_EQ(ReadAll(to), "lower");
}

TEST(RenameNoReplace, UnchangedNameIsSuccess) {
    TempDir dir;
    const std::string path = dir.Write("same", "x");
    EXPECT_TRUE(RenameNoReplace(path, path));
    EXPECT_EQ(ReadAll(path), "x");
}

TEST(RenameNoReplace, MissingSourceFails) {
    TempDir dir;
    EXPECT_FALSE(RenameNoReplace(dir.File("none"), dir.File("other")));
}

class RenameProcessedFileTest : public ::testing::Test {
  protected:
    RenameProcessedFileTest() { session_.context.password = "pw"; }
    TempDir dir_;
    Session session_;
};

TEST_F(RenameProcessedFileTest, LowerCasesTheNameAndKeepsTheDirectory) {
    session_.context.currentFile = dir_.Write("My Notes.TXT", "n");
    session_.context.operation = "encrypt";
    const RenameResult result = RenameProcessedFile(session_);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.newFullName, dir_.File("my notes.txt"));
    EXPECT_EQ(ReadAll(result.newFullName), "n");
}

TEST_F(RenameProcessedFileTest, ScrambledNameComesBackOnDecryption) {
    session_.settings.scrambleNames = 1;
    session_.context.currentFile = dir_.Write("plan-2024.doc", "p");
    session_.context.operation = "encrypt";
    const RenameResult scrambled = RenameProcessedFile(session_);
    ASSERT_TRUE(scrambled.succeeded);
    // The directory, one slash and the four characters of {FE} make size() + 5; what follows the
    // prefix is left open.
    EXPECT_EQ(scrambled.newFullName.substr(0, dir_.path().size() + 5), dir_.path() + "/{FE}");
    EXPECT_TRUE(Exists(scrambled.newFullName));

    // The same session makes the way back, with the scrambled path as its current file and the
    // password from the constructor unchanged.
    session_.context.currentFile = scrambled.newFullName;
    session_.context.operation = "decrypt";
    const RenameResult restored = RenameProcessedFile(session_);
    EXPECT_TRUE(restored.succeeded);
    EXPECT_EQ(restored.newFullName, dir_.File("plan-2024.doc"));
    EXPECT_EQ(ReadAll(restored.newFullName), "p");
}

TEST_F(RenameProcessedFileTest, CollisionFailsAndKeepsBothFiles) {
    session_.context.currentFile = dir_.Write("Report.TXT", "mine");
    // Lower-casing Report.TXT lands on this name, so the target is taken. The two files can exist
    // together only where file names are case-sensitive.
    dir_.Write("report.txt", "theirs");
    session_.context.operation = "encrypt";
    const RenameResult result = RenameProcessedFile(session_);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.error, EEXIST);
    // A failed rename still reports the path it aimed for.
    EXPECT_EQ(result.newFullName, dir_.File("report.txt"));
    EXPECT_EQ(ReadAll(dir_.File("Report.TXT")), "mine");
    EXPECT_EQ(ReadAll(dir_.File("report.txt")), "theirs");
}

}  // namespace
}  // namespace tw
