#pragma once

#include "desktop/clipboard.h"
#include "desktop/editor.h"
#include "desktop/message_box.h"
#include "text/password_request.h"

namespace tw {

// The screen side of the text and MAC commands: the editor whose selection
// they take and put back, the clipboard, the message boxes, and the password
// dialog they ask through.
struct TextCommandDesktop {
    desktop::Editor& editor;
    desktop::Clipboard& clipboard;
    desktop::MessageBoxes& boxes;
    PasswordRequest& passwordbox;
};

}  // namespace tw
