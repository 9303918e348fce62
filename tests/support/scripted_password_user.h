#pragma once

#include <deque>
#include <functional>
#include <string>

#include "tests/support/fake_key_file_chooser.h"
#include "tests/support/fake_password_dialog_view.h"
#include "text/password_dialog.h"

namespace tw::test {

// Plays the user of the real password dialog: each showing runs the next
// scripted answer through the dialog's own handlers (typing, Enter, Import,
// OK, Cancel), so a command sees exactly what the dialog leaves in the
// context. A showing with nothing scripted is cancelled.
class ScriptedPasswordUser {
  public:
    ScriptedPasswordUser(Tpasswordbox& dialog, FakePasswordDialogView& view,
                         FakeKeyFileChooser& chooser);

    // Types the password, Enter, the confirmation, Enter, Enter.
    void Password(std::string password);
    // OK with both fields empty.
    void EmptyOk();
    // Import with the key file chosen, the mask typed twice (or nothing), OK.
    void KeyFile(std::string path, std::string mask = "");
    void Cancel();

    int shown = 0;

  private:
    void TypeTwiceAndOk(const std::string& text);

    Tpasswordbox& dialog_;
    FakePasswordDialogView& view_;
    FakeKeyFileChooser& chooser_;
    std::deque<std::function<void()>> script_;
};

}  // namespace tw::test
