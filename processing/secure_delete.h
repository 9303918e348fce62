#pragma once

#include <string>

#include "session/session.h"

namespace tw {

inline constexpr const char* kSecureDeleteNotice =
    "This file has been overwritten with ZRV Secure Delete.";

// Overwrites the file three times (a random byte, its complement, zeros), each
// pass flushed to disk, writes the notice over its start and deletes it.
//
// A file that could not be overwritten is never deleted: when its size cannot
// be read or a pass cannot open, write or flush it, a FileError is thrown and
// the file stays where it is, so its data is not left behind unseen on the
// disk. A symbolic link is refused (overwriting its target and then deleting
// only the link would leave a file that was meant to be gone).
void SecureDelete(Session& session, const std::string& path);

}  // namespace tw
