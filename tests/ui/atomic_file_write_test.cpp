/*
 * Saves files through WriteFileAtomically in temporary folders and looks at what is left on disk:
 * content, mode bits, links and the number of folder entries. The entry count reveals a leftover
 * temporary file. Further cases cover files that are saved in place, because they have several
 * hard links or their folder is not writable, and failures that must throw FileError.
 */
#include "ui/atomic_file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "files/file_error.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

// The mask drops the file type and keeps the permission, set-id and sticky bits. stat follows
// symbolic links, so a link gives its target's mode.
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
    // 0604 is a mode that no common umask produces for a new file, so it can only have been
    // carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    WriteFileAtomically(path, std::string("new\0bytes", 9));
    EXPECT_EQ(test::ReadAll(path), std::string("new\0bytes", 9));
    EXPECT_EQ(ModeOf(path), 0604u);
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFileWriteTest, CreatesANewFileUnderTheUmask) {
    test::TempDir dir;
    // The umask belongs to the whole process, so it is put back right after the save. A new file
    // gets 0666 without the bits of 022, which is 0644.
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
    // The first save has no parent folder and the second aims at a folder. The one entry counted
    // at the end is that folder.
    EXPECT_THROW(WriteFileAtomically(dir.File("missing/a.txt"), "x"), FileError);
    std::filesystem::create_directory(dir.File("folder.txt"));
    EXPECT_THROW(WriteFileAtomically(dir.File("folder.txt"), "x"), FileError);
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFileWriteTest, KeepsTheBitsTheUmaskWouldTakeAndLeavesTheUmaskAlone) {
    test::TempDir dir;
    const std::string path = dir.Write("a.txt", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    const mode_t old = ::umask(077);
    WriteFileAtomically(path, "new");
    // umask returns the mask it replaces, so this one call both restores the old mask and shows
    // whether the save changed it.
    const mode_t during = ::umask(old);
    EXPECT_EQ(during, 077u);
    EXPECT_EQ(ModeOf(path), 0664u);
    EXPECT_EQ(test::ReadAll(path), "new");
}

// Renaming a new file over a.txt would give it a new inode and leave b.txt with the old content.
// The same inode and a link count of 2 show that neither happened.
TEST(AtomicFileWriteTest, AFileWithSeveralLinksIsSavedInPlaceAndStaysOneFile) {
    test::TempDir dir;
    const std::string path = dir.Write("a.txt", "old content, longer than the new");
    const std::string other = dir.File("b.txt");
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    WriteFileAtomically(path, "new");

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(test::ReadAll(other), "new");
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

// A user who may write the file but not its folder can still save it. As
// root (who may write any folder) the save runs in a child as another user.
TEST(AtomicFileWriteTest, AFileInAFolderTheUserMayNotWriteIsSavedInPlace) {
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string folder = dir.File("locked");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/a.txt";
    test::WriteAll(path, "old content");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // Without write permission on the folder no file can be created or renamed in it, while the
    // 0666 file itself stays writable.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    const bool root = ::geteuid() == 0;
    // When not root there is no fork: child is 0 and this process runs the branch below itself.
    const pid_t child = root ? ::fork() : 0;
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool saved = false;
        // The group has to change first, since after setuid the process no longer has the right to
        // change it.
        if (!root || (::setgid(65534) == 0 && ::setuid(65534) == 0)) {
            try {
                WriteFileAtomically(path, "new");
                saved = true;
            } catch (const FileError&) {
            }
        }
        // The child reports only through its exit status. _exit skips destructors and exit
        // handlers, so the temporary folder and the test run remain the parent's to finish.
        if (root) ::_exit(saved ? 0 : 1);
        EXPECT_TRUE(saved);
    } else {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(test::ReadAll(path), "new");
    EXPECT_EQ(ModeOf(path), 0666u);
    EXPECT_EQ(EntriesIn(folder), 1u);
    ::chmod(folder.c_str(), 0755);
}

}  // namespace
}  // namespace tw
