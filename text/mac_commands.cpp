#include "text/mac_commands.h"

#include "text/mac.h"
#include "text/mac_block.h"
#include "text/selection_text.h"

namespace tw {

using desktop::MessageButtons;
using desktop::MessageKind;

MacCommands::MacCommands(Session& session, desktop::Editor& editor, desktop::Clipboard& clipboard,
                         desktop::MessageBoxes& boxes, PasswordRequest& passwordbox)
    : session_(session),
      editor_(editor),
      clipboard_(clipboard),
      boxes_(boxes),
      passwordbox_(passwordbox) {}

void MacCommands::HashSelectedText1Click() {
    const std::string message = SelectionEndingBeforeNul(editor_);
    // A block around nothing could never be checked: Authenticate finds no
    // message in it.
    if (message.empty()) return;
    const std::string code = ComputeMac(session_, passwordbox_, message);
    editor_.ReplaceSelection(BuildMacBlock(message, code));
}

void MacCommands::HashClipboardClick() {
    const std::string message = clipboard_.Text();
    if (message.empty()) return;
    const std::string code = ComputeMac(session_, passwordbox_, message);
    clipboard_.SetText(BuildMacBlock(message, code));
}

void MacCommands::Authenticate(const std::string& text) {
    const std::optional<bool> identical = VerifyMacBlock(session_, passwordbox_, text);
    if (!identical) return;
    if (*identical) {
        boxes_.ShowMessage(MessageKind::Information, std::string(kMacIdenticalMessage),
                           MessageButtons::Ok);
    } else {
        boxes_.ShowMessage(MessageKind::Warning, std::string(kMacFailureMessage),
                           MessageButtons::Ok);
    }
}

void MacCommands::AuthenticateMessageBlock1Click() {
    Authenticate(SelectionEndingBeforeNul(editor_));
}

void MacCommands::AuthenticateClipboardText1Click() {
    Authenticate(clipboard_.Text());
}

}  // namespace tw
