#include "processing/file_rename.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cipher/string_cipher.h"
#include "files/file_path.h"
#include "files/file_status.h"
#include "files/letter_case.h"

namespace tw {

namespace {

constexpr std::size_t kMaxNameLength = 255;

#ifndef RENAME_NOREPLACE
constexpr unsigned kRenameNoReplace = 1u << 0;
#else
constexpr unsigned kRenameNoReplace = RENAME_NOREPLACE;
#endif

}  // namespace

bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (from == to) return true;

    // A file system that ignores letter case sees the new name as taken by the
    // file itself; there a plain rename changes only the case.
    if (CompareIgnoringCase(from, to) == 0 && SameFile(from, to, /*followLinks=*/false)) {
        return ::rename(from.c_str(), to.c_str()) == 0;
    }

    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kRenameNoReplace) ==
        0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;

    // Without renameat2 support: a hard link fails when the name is taken,
    // which is the atomic test we need.
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return true;
        const int saved = errno;
        ::unlink(to.c_str());
        errno = saved;
        return false;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return false;

    // No hard links either (FAT and the like): test, then rename.
    if (PathExists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::string ProcessedNameOf(Session& session) {
    const std::string& current = session.context.currentFile;
    std::string name = FileNameOf(current).substr(0, kMaxNameLength);
    ScrambleFileName(session, name, session.context.operation,
                     IsOn(session.settings.scrambleNames));
    return FolderPrefixOf(current) + name;
}

RenameResult RenameProcessedFile(Session& session) {
    RenameResult result;
    result.newFullName = ProcessedNameOf(session);
    result.succeeded = RenameNoReplace(session.context.currentFile, result.newFullName);
    if (!result.succeeded) result.error = errno;
    return result;
}

}  // namespace tw
