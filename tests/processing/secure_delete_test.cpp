/*
 * Runs SecureDelete on real files in temporary directories and checks what is left on disk, both
 * when it destroys a file and when it must refuse with a FileError. A test puts the file, its
 * folder or its file system into the state under study, calls SecureDelete with a fresh Session,
 * and then looks at the path or at a second link to the same data. Permission cases go through
 * AsNobody::Run, which makes the call in a forked child and brings the outcome back as text. Tests
 * that need a mount, root or file attributes skip themselves where these can't be had.
 */
#include "processing/secure_delete.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "tests/support/fake_progress.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using test::Exists;
using test::ReadAll;
using test::TempDir;
using ::testing::HasSubstr;

// The expected length always exceeds the original, because a size that is an exact multiple of
// 2048 still gets one more block: 2047 gives K = 1 and 2049 bytes, while 2048 gives K = 2 and
// 4098. An empty file also gets one block.
struct SizeCase {
    const char* name;
    std::size_t size;
    std::size_t overwritten;  // K x 2049 with K = size / 2048 + 1
};

class SecureDeleteSize : public ::testing::TestWithParam<SizeCase> {};

// A second hard link keeps the file's last contents visible after the
// deletion of its name: the notice followed by zeros over K blocks.
TEST_P(SecureDeleteSize, OverwritesWholeBlocksThenDeletes) {
    const SizeCase& row = GetParam();
    TempDir dir;
    const std::string path = dir.Write("secret", std::string(row.size, 'S'));
    const std::string witness = dir.File("witness");
    // The link has to exist before the call: once the only name is gone, the overwritten data
    // can't be read any more.
    ASSERT_EQ(::link(path.c_str(), witness.c_str()), 0);
    Session session;
    SecureDelete(session, path);
    EXPECT_FALSE(Exists(path));
    const std::string left = ReadAll(witness);
    // Fatal on a mismatch, since the substr calls below rely on at least 54 bytes being there.
    ASSERT_EQ(left.size(), row.overwritten);
    const std::string notice = "This file has been overwritten with ZRV Secure Delete.";
    ASSERT_EQ(notice.size(), 54u);
    EXPECT_EQ(left.substr(0, 54), notice);
    EXPECT_EQ(left.substr(54), std::string(row.overwritten - 54, '\0'));
}

// The sizes sit on both sides of a block boundary. The last one is 1024 whole blocks plus 777
// bytes, so K = 1025 and 1025 x 2049 = 2100225.
INSTANTIATE_TEST_SUITE_P(Sizes, SecureDeleteSize,
                         ::testing::Values(SizeCase{"Empty", 0, 2049},
                                           SizeCase{"Size2047", 2047, 2049},
                                           SizeCase{"Size2048", 2048, 4098},
                                           SizeCase{"Size5000", 5000, 6147},
                                           // Blocks go out 512 to a write: 512, 512, 1.
                                           SizeCase{"SeveralWrites", 2097929, 2100225}),
                         test::RowName{});

TEST(SecureDelete, RefusesASymbolicLink) {
    TempDir dir;
    const std::string target = dir.Write("target", "keep me");
    const std::string link = dir.File("link");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    Session session;
    try {
        SecureDelete(session, link);
        ADD_FAILURE() << "a symbolic link was destroyed";
    } catch (const FileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("is a symbolic link"));
    }
    EXPECT_TRUE(Exists(link));
    EXPECT_EQ(ReadAll(target), "keep me");
}

TEST(SecureDelete, MissingFileThrows) {
    TempDir dir;
    Session session;
    EXPECT_THROW(SecureDelete(session, dir.File("none")), FileError);
}

TEST(SecureDelete, FileInUseIsNeitherOverwrittenNorDeleted) {
    TempDir dir;
    const std::string path = dir.Write("busy", "data");
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // flock locks belong to the open file description, so this one conflicts with a lock taken
    // through another open of the same file, even within this process. The descriptor must stay
    // open until SecureDelete has returned.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    Session session;
    EXPECT_THROW(SecureDelete(session, path), FileError);
    ::close(fd);
    EXPECT_EQ(ReadAll(path), "data");
}

TEST(SecureDelete, ReadOnlyFileIsNotDeletedUntouched) {
    TempDir dir;
    std::string reason;
    if (!dir.MountTmpfs(64 * 1024, &reason)) GTEST_SKIP() << reason;
    const std::string path = dir.Write("ro", "still here");
    // The file has to be written before this step, as nothing can be created on the mount
    // afterwards.
    if (!dir.RemountReadOnly(true, &reason)) GTEST_SKIP() << reason;
    Session session;
    EXPECT_THROW(SecureDelete(session, path), FileError);
    EXPECT_EQ(ReadAll(path), "still here");
    // Reached even if a check above fails, because EXPECT doesn't leave the test. While the mount
    // is read-only, nothing on it can be removed.
    dir.RemountReadOnly(false, nullptr);
}

// The passes grow the file past its size; on a full disk a pass fails, and
// the file must then stay rather than vanish half overwritten.
TEST(SecureDelete, FullDiskKeepsTheFile) {
    TempDir dir;
    std::string reason;
    if (!dir.MountTmpfs(128 * 1024, &reason)) GTEST_SKIP() << reason;
    // 8192 / 2048 + 1 = 5 blocks, and 5 x 2049 = 10245. The file must be in place before the
    // filler takes the remaining space, so that only its growth fails.
    const std::string path = dir.Write("full", std::string(8192, 'F'));  // grows to 10245
    {
        const int fd = ::open(dir.File("filler").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::string chunk(4096, 'f');
        // A short write just leads to another attempt; the loop ends when a write adds nothing,
        // which is when the mount is full.
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        ::close(fd);
    }
    Session session;
    try {
        SecureDelete(session, path);
        ADD_FAILURE() << "destroyed on a full disk";
    } catch (const FileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("No space left on device"));
        EXPECT_THAT(e.what(), HasSubstr("The file was not deleted"));
    }
    // Only the name is checked, not the contents: a pass may already have overwritten part of the
    // file before space ran out.
    EXPECT_TRUE(Exists(path));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A large file reports its passes as it goes, so the desktop can show them.
TEST(SecureDelete, ReportsProgressOverAllThreePasses) {
    test::TempDir dir;
    const std::string path = dir.Write("big", std::string(600000, 'B'));
    Session session;
    test::RecordingProgress progress;
    session.progress = &progress;
    SecureDelete(session, path);
    // 600000 / 2048 + 1 = 293 blocks, so one pass is 293 x 2049 = 600357 bytes and the expected
    // total is 1801071.
    const std::int64_t blocks = 600000 / 2048 + 1;
    EXPECT_EQ(progress.total, 3 * blocks * 2049);
    ASSERT_GE(progress.done.size(), 3u);
    EXPECT_EQ(progress.done.front(), 0);
    // Progress may repeat a value but never fall back, so the count has to run on across the
    // passes instead of starting again at each.
    EXPECT_TRUE(std::is_sorted(progress.done.begin(), progress.done.end()));
    EXPECT_LE(progress.done.back(), progress.total);
    EXPECT_EQ(progress.finished, 1);
}

// --- Files that could be overwritten but not deleted ----------------------

// Runs body as an unprivileged user (nobody) in a child process and returns
// what it reported, so that permission rules hold even when the tests run as
// root. Skips when the process cannot switch users.
struct AsNobody {
    static constexpr uid_t kNobody = 65534;
    // Switching to another user needs root, so callers ask this first and skip when it says no.
    static bool Possible() { return ::geteuid() == 0; }

    // The child's report: the message of the FileError, or "destroyed".
    static std::string Run(const std::string& path) {
        int pipefd[2];
        if (::pipe(pipefd) != 0) return "pipe failed";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipefd[0]);
            std::string report;
            // The group goes first: once setuid has given up root, the process may no longer
            // change its group.
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                report = "could not switch users";
            } else {
                try {
                    Session session;
                    SecureDelete(session, path);
                    report = "destroyed";
                } catch (const FileError& e) {
                    report = e.what();
                }
            }
            // The result is stored only so that the compiler doesn't warn about an unused return
            // value. The child then leaves through _exit, so it never returns into the test that
            // forked it.
            const ssize_t ignored = ::write(pipefd[1], report.data(), report.size());
            (void)ignored;
            ::_exit(0);
        }
        ::close(pipefd[1]);
        std::string report;
        char buffer[512];
        ssize_t n;
        // Reads until end of file, which comes only because the parent has closed its own write
        // end. Draining the pipe before waitpid also means the child can't get stuck on a full
        // pipe.
        while ((n = ::read(pipefd[0], buffer, sizeof buffer)) > 0) {
            report.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipefd[0]);
        // The status isn't looked at. A child that dies early leaves an empty report, which fails
        // the callers' checks on the text.
        int status = 0;
        ::waitpid(pid, &status, 0);
        return report;
    }
};

// fileOwner serves as both user and group of the file; why is the part of the error message that
// tells this case from the other.
struct UndeletableCase {
    const char* name;
    mode_t folderMode;
    uid_t fileOwner;
    const char* why;
};

class SecureDeleteUndeletable : public ::testing::TestWithParam<UndeletableCase> {};

// The file itself may be written by nobody, so the passes would succeed; the
// folder keeps it from being deleted. Nothing may change.
TEST_P(SecureDeleteUndeletable, RefusesBeforeTheFirstPass) {
    if (!AsNobody::Possible()) GTEST_SKIP() << "needs root to act as another user";
    const UndeletableCase& row = GetParam();
    TempDir dir;
    const std::string folder = dir.File("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/victim";
    test::WriteAll(path, "keep me whole");
    // Set with chmod because the umask would trim a mode given at creation. With 0666, nobody can
    // write the file whoever owns it.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chown(path.c_str(), row.fileOwner, row.fileOwner), 0);
    // Nobody must be able to pass through the outer directory, or the call would fail on reaching
    // the path and not on the folder's rule.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), row.folderMode), 0);

    const std::string report = AsNobody::Run(path);
    EXPECT_THAT(report, HasSubstr("was not destroyed: it could not be deleted afterwards"));
    EXPECT_THAT(report, HasSubstr(row.why));
    EXPECT_THAT(report, HasSubstr("Nothing was changed."));
    EXPECT_EQ(ReadAll(path), "keep me whole");
}

// Root owns the folder in both cases. With 0755, nobody lacks write permission there, even though
// the file is its own. With 01777 it may write, but the sticky bit lets only the owner of the file
// or folder delete, and both are root.
INSTANTIATE_TEST_SUITE_P(
    Folders, SecureDeleteUndeletable,
    ::testing::Values(UndeletableCase{"ReadOnlyFolder", 0755, AsNobody::kNobody,
                                      "cannot be changed"},
                      UndeletableCase{"StickyFolderOfAnother", 01777, 0,
                                      "is sticky and neither the file nor the folder is yours"}),
    [](const auto& row) { return std::string(row.param.name); });

// The user's own file in a sticky folder is deleted as ever.
TEST(SecureDelete, OwnFileInAStickyFolderIsDestroyed) {
    if (!AsNobody::Possible()) GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    const std::string folder = dir.File("shared");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/mine";
    test::WriteAll(path, "mine");
    // Owning the file is what satisfies the sticky rule here, as the folder still belongs to root.
    ASSERT_EQ(::chown(path.c_str(), AsNobody::kNobody, AsNobody::kNobody), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    EXPECT_EQ(AsNobody::Run(path), "destroyed");
    EXPECT_FALSE(Exists(path));
}

// Even root cannot delete from a folder marked append-only.
TEST(SecureDelete, AppendOnlyFolderIsRefusedUnchanged) {
    TempDir dir;
    const std::string folder = dir.File("logs");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/victim";
    test::WriteAll(path, "keep me whole");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        ::close(fd);
        GTEST_SKIP() << "this file system keeps no attributes";
    }
    // Added to the flags already set, so that writing back the untouched value in flags restores
    // the folder exactly.
    int appendOnly = flags | FS_APPEND_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &appendOnly) != 0) {
        ::close(fd);
        GTEST_SKIP() << "cannot mark a folder append-only here";
    }
    Session session;
    try {
        SecureDelete(session, path);
        ADD_FAILURE() << "a file that cannot be deleted was destroyed";
    } catch (const FileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("is marked immutable or append-only"));
    }
    // Checked without leaving the test, so the flags are still put back below; until then no entry
    // can be removed from the folder.
    EXPECT_EQ(ReadAll(path), "keep me whole");
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
}

}  // namespace
}  // namespace tw
