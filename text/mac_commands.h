#pragma once

#include "session/session.h"
#include "text/text_command_desktop.h"

namespace tw {

// The MAC menu: seal the editor's selection or the clipboard's text in a MAC
// block, and check such a block. The message itself stays readable; only the
// code on the block's last line depends on the password (or, without one, on
// the build's fallback key).
class MacCommands {
  public:
    MacCommands(Session& session, TextCommandDesktop desktop);

    void HashSelectedText1Click();
    void HashClipboardClick();
    void AuthenticateMessageBlock1Click();
    void AuthenticateClipboardText1Click();

  private:
    void Authenticate(const std::string& text);

    Session& session_;
    TextCommandDesktop desktop_;
};

}  // namespace tw
