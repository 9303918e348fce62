#pragma once

#include <string>

#include "session/session.h"
#include "text/text_command_desktop.h"

namespace tw {

inline constexpr const char* kImportedKeyMessage = "This text was encrypted with an imported key";
inline constexpr const char* kWrongPasswordMessage =
    "You have provided an incorrect password. Decryption canceled.";

// The main window's commands that turn the editor's selection or the
// clipboard's text into a ciphertext block and back, with Select All and
// Erase Clipboard beside them.
//
// They keep nothing of their own between runs: what one command hands to the
// next (the chaining flag and format word a block's tag set, the key source,
// the password) lies in the session's context. Each handler is a command
// boundary: a key file that cannot be read is reported in an error box there,
// and the selection and the clipboard stay as they were.
class TextCommands {
  public:
    TextCommands(Session& session, TextCommandDesktop desktop);

    void emnuencryptseltextClick();
    void emnuencryptclipboardClick();
    void dmnuDecryptSelectedTextClick();
    void dmnudecryptclipboardClick();
    void editselectallClick();
    void eraseclipboardClick();

  private:
    template <typename Command>
    void Run(Command command);
    // Shows the password dialog; false when it left neither a password nor a
    // key file, which ends the command without a change.
    bool AskPassword();
    // Imports the key from the chosen key file when one is used, the typed
    // mask appended, then builds the schedule over the password with the text
    // parameters. False when the command must end (the import refused the
    // key file, or there is no password to build on).
    bool BuildKey(const std::string& text);
    // Enciphers text into a block under the engine of the options.
    bool EncryptSteps(std::string& text);
    // From a parsed body on (the dialog has run): the key, the plain text and
    // the check. Leaves the text to put back in text, or returns false when
    // nothing may change.
    bool DecryptParsedBody(std::string& text);

    Session& session_;
    TextCommandDesktop desktop_;
};

}  // namespace tw
