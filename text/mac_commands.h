#pragma once

#include "desktop/clipboard.h"
#include "desktop/editor.h"
#include "desktop/message_box.h"
#include "session/session.h"
#include "text/password_request.h"

namespace tw {

// The MAC menu: seal the editor's selection or the clipboard's text in a MAC
// block, and check such a block. The message itself stays readable; only the
// code on the block's last line depends on the password (or, without one, on
// the build's fallback key).
class MacCommands {
  public:
    MacCommands(Session& session, desktop::Editor& editor, desktop::Clipboard& clipboard,
                desktop::MessageBoxes& boxes, PasswordRequest& passwordbox);

    void HashSelectedText1Click();
    void HashClipboardClick();
    void AuthenticateMessageBlock1Click();
    void AuthenticateClipboardText1Click();

  private:
    void Authenticate(const std::string& text);

    Session& session_;
    desktop::Editor& editor_;
    desktop::Clipboard& clipboard_;
    desktop::MessageBoxes& boxes_;
    PasswordRequest& passwordbox_;
};

}  // namespace tw
