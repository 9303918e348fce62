#include "ui/atomic_file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "files/file_error.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

std::size_t EntriesIn(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST(AtomicFileWriteTest, ReplacesContentKeepingPermissionsAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    const std::string path = dir.Write("a.txt", "old content that is longer");
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    WriteFileAtomically(path, std::string("new\0bytes", 9));
    EXPECT_EQ(test::ReadAll(path), std::string("new\0bytes", 9));
    EXPECT_EQ(ModeOf(path), 0604u);
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFileWriteTest, CreatesANewFileUnderTheUmask) {
    test::TempDir dir;
    const mode_t old = ::umask(022);
    WriteFileAtomically(dir.File("new.txt"), "x");
    ::umask(old);
    EXPECT_EQ(test::ReadAll(dir.File("new.txt")), "x");
    EXPECT_EQ(ModeOf(dir.File("new.txt")), 0644u);
}

TEST(AtomicFileWriteTest, SavingThroughASymbolicLinkKeepsTheLink) {
    test::TempDir dir;
    const std::string target = dir.Write("target.txt", "old");
    const std::string link = dir.File("link.txt");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    WriteFileAtomically(link, "new");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(test::ReadAll(target), "new");
}

TEST(AtomicFileWriteTest, AFailureThrowsAndLeavesTheFolderAsItWas) {
    test::TempDir dir;
    EXPECT_THROW(WriteFileAtomically(dir.File("missing/a.txt"), "x"), FileError);
    std::filesystem::create_directory(dir.File("folder.txt"));
    EXPECT_THROW(WriteFileAtomically(dir.File("folder.txt"), "x"), FileError);
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

}  // namespace
}  // namespace tw
