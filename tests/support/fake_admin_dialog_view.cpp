/*
 * Plays the user of the administrator dialog: each change of the field notifies the presenter, and
 * a modal showing presses a button before it returns.
 */
#include "tests/support/fake_admin_dialog_view.h"

#include "settings/admin_password_box.h"

namespace tw::test {

void FakeAdminDialogView::SetPasswordText(const std::string& text) {
    passwordText = text;
    if (presenter) presenter->PasswordtextChange();
}

void FakeAdminDialogView::Type(const std::string& text) {
    passwordText += text;
    if (presenter) presenter->PasswordtextChange();
}

void FakeAdminDialogView::ExecModal() {
    prompts.push_back(prompt);
    fieldsAtShow.push_back(passwordText);
    closed = false;
    std::optional<std::string> answer;
    if (!answers.empty()) {
        // Taken off the queue before any handler runs, so a nested showing would get the next
        // answer.
        answer = answers.front();
        answers.pop_front();
    }
    if (!presenter) return;
    if (answer) {
        Type(*answer);
        presenter->OKBtnClick();
    } else {
        presenter->CancelBtnClick();
    }
}

}  // namespace tw::test
