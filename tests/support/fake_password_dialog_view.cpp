/*
 * Plays a modal password dialog in memory: running it hands control to the test's callback, and
 * typed text lands in whichever field was focused last.
 */
#include "tests/support/fake_password_dialog_view.h"

namespace tw::test {

void FakePasswordDialogView::ExecModal() {
    ++execCount;
    modal = true;
    // Calling an empty std::function would throw, so a test may leave it unset.
    if (whileModal) whileModal();
    modal = false;
}

void FakePasswordDialogView::Type(const std::string& text) {
    switch (focus) {
        case desktop::PasswordDialogControl::Passwordtext:
            passwordText += text;
            break;
        case desktop::PasswordDialogControl::confirmtext:
            confirmText += text;
            break;
        case desktop::PasswordDialogControl::OKBtn:
            break;  // a button takes no text
    }
}

}  // namespace tw::test
