#pragma once

#include <sys/stat.h>

#include <string>

#include "session/session.h"

namespace tw {

inline constexpr const char* kSecureDeleteNotice =
    "This file has been overwritten with ZRV Secure Delete.";

// Why a symbolic link is not destroyed, as the user is told.
std::string SymbolicLinkRefusal(const std::string& path);

// Overwrites the file three times (a random byte, its complement, zeros), each
// pass flushed to disk, writes the notice over its start and deletes it.
//
// A file that could not be overwritten is never deleted: when its size cannot
// be read or a pass cannot open, write or flush it, a FileError is thrown and
// the file stays where it is, so its data is not left behind unseen on the
// disk. A symbolic link is refused (overwriting its target and then deleting
// only the link would leave a file that was meant to be gone).
//
// Before the first pass it makes sure the file can be deleted afterwards (its
// folder can be written, a sticky folder lets this user delete it, no
// immutable or append-only attribute); otherwise it refuses with the file
// unchanged, rather than overwrite a file that would then stay behind.
void SecureDelete(Session& session, const std::string& path);

// Why the file (lstat gave file) could not be deleted from its folder, or
// empty when it could.
std::string WhyNotDeletable(const std::string& path, const struct stat& file);

}  // namespace tw
