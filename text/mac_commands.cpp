/*
 * Seals text from the editor or the clipboard into a MAC block in place, or checks such a block
 * and shows the verdict. Sealing takes the text, gets its code from ComputeMac and puts both back
 * through BuildMacBlock. The two checking commands differ only in their source and share
 * Authenticate, which writes nothing back.
 */
#include "text/mac_commands.h"

#include "text/mac.h"
#include "text/mac_block.h"
#include "text/selection_text.h"

namespace tw {

using desktop::MessageButtons;
using desktop::MessageKind;

MacCommands::MacCommands(Session& session, TextCommandDesktop desktop)
    : session_(session), desktop_(desktop) {}

void MacCommands::HashSelectedText1Click() {
    // This can shorten the live selection, so the replacement below spares the NUL and what
    // follows: with "ab\0cd" selected, only "ab" is replaced.
    const std::string message = SelectionEndingBeforeNul(desktop_.editor);
    // A block around nothing could never be checked: Authenticate finds no
    // message in it.
    if (message.empty()) return;
    const std::string code = ComputeMac(session_, desktop_.passwordbox, message);
    desktop_.editor.ReplaceSelection(BuildMacBlock(message, code));
}

void MacCommands::HashClipboardClick() {
    const std::string message = desktop_.clipboard.Text();
    if (message.empty()) return;
    const std::string code = ComputeMac(session_, desktop_.passwordbox, message);
    desktop_.clipboard.SetText(BuildMacBlock(message, code));
}

void MacCommands::Authenticate(const std::string& text) {
    const std::optional<bool> identical = VerifyMacBlock(session_, desktop_.passwordbox, text);
    // An empty optional is no verdict, so neither box below appears.
    if (!identical) return;
    if (*identical) {
        desktop_.boxes.ShowMessage(MessageKind::Information, std::string(kMacIdenticalMessage),
                                   MessageButtons::Ok);
    } else {
        desktop_.boxes.ShowMessage(MessageKind::Warning, std::string(kMacFailureMessage),
                                   MessageButtons::Ok);
    }
}

void MacCommands::AuthenticateMessageBlock1Click() {
    Authenticate(SelectionEndingBeforeNul(desktop_.editor));
}

void MacCommands::AuthenticateClipboardText1Click() {
    Authenticate(desktop_.clipboard.Text());
}

}  // namespace tw
