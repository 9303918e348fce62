#pragma once

#include "cipher/session.h"
#include "desktop/message_box.h"

namespace tw {

// Takes context.currentFile through key import, the key schedule, the password
// check and one engine. Leaves context.skip raised (after telling the user)
// when the file is passed over. File errors propagate as FileError.
void ProcessFile(Session& session, desktop::MessageBoxes& boxes);

}  // namespace tw
