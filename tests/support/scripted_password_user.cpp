/*
 * Drives the real password dialog from a script: each queued step runs inside the view's modal
 * call and presses the dialog's handlers.
 */
#include "tests/support/scripted_password_user.h"

namespace tw::test {

ScriptedPasswordUser::ScriptedPasswordUser(Tpasswordbox& dialog, FakePasswordDialogView& view,
                                           FakeKeyFileChooser& chooser)
    : dialog_(dialog), view_(view), chooser_(chooser) {
    // The callback captures this, so the object must outlive every showing of the view.
    view_.whileModal = [this] {
        ++shown;
        if (script_.empty()) {
            dialog_.CancelBtnClick();
            return;
        }
        // Taken off the queue before it runs, so a showing nested inside it would get the next
        // step.
        const auto answer = std::move(script_.front());
        script_.pop_front();
        answer();
    };
}

void ScriptedPasswordUser::TypeTwiceAndOk(const std::string& text) {
    // Type appends to the focused field, so the second text reaches the confirmation only if the
    // first Enter moved the focus there.
    view_.Type(text);
    dialog_.PasswordtextKeyPress('\r');
    view_.Type(text);
    dialog_.confirmtextKeyPress('\r');
    dialog_.OKBtnClick();
}

void ScriptedPasswordUser::Password(std::string password) {
    script_.push_back([this, password] { TypeTwiceAndOk(password); });
}

void ScriptedPasswordUser::EmptyOk() {
    script_.push_back([this] { dialog_.OKBtnClick(); });
}

void ScriptedPasswordUser::KeyFile(std::string path, std::string mask) {
    script_.push_back([this, path, mask] {
        // The chooser's answer must be queued before the Import click that uses it.
        chooser_.QueueAnswer(path);
        dialog_.importbuttnClick();
        TypeTwiceAndOk(mask);
    });
}

void ScriptedPasswordUser::Cancel() {
    script_.push_back([this] { dialog_.CancelBtnClick(); });
}

}  // namespace tw::test
