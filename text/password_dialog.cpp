#include "text/password_dialog.h"

#include "files/letter_case.h"

namespace tw {
namespace {

constexpr const char* kOpeningPrompt =
    "To process with secret key, type your password in the fields above. To use an imported "
    "key, press the Import button and select a key file.";
constexpr const char* kNotConfirmed =
    "Password NOT confirmed. Please type password again in both fields.";

}  // namespace

std::vector<desktop::FileFilter> Tpasswordbox::KeyFileFilters() {
    return {{"Key", "*.key"}, {"All", "*.*"}, {"Text", "*.txt"}};
}

Tpasswordbox::Tpasswordbox(Session& session, desktop::PasswordDialogView& view,
                           desktop::KeyFileChooser& chooser, desktop::MessageBoxes& messages)
    : session_(session), view_(view), chooser_(chooser), messages_(messages) {
    // Masking is on when the program starts; afterwards the box keeps whatever
    // the user last left it at, from one showing to the next.
    view_.SetMaskChecked(true);
    view_.SetPasswordMasked(true);
}

void Tpasswordbox::ShowModal() {
    FormActivate();
    view_.ExecModal();
    // The typed text has been handed over (or thrown away); it need not sit in
    // the hidden fields until the next showing empties them anyway.
    view_.SetPasswordText("");
    view_.SetConfirmText("");
}

void Tpasswordbox::FormActivate() {
    view_.SetPrompt(kOpeningPrompt);
    view_.SetPasswordText("");
    view_.SetConfirmText("");
    // password and useKeyFile stay as they are: the command has already set
    // useKeyFile, and an empty password is only Cancel's doing.
    session_.context.keyMask.clear();
    session_.context.keyFilePath.clear();
    view_.SetFocus(desktop::PasswordDialogControl::Passwordtext);
}

bool Tpasswordbox::PasswordtextKeyPress(char key) {
    if (key != '\r') return false;
    view_.SetFocus(desktop::PasswordDialogControl::confirmtext);
    return true;
}

bool Tpasswordbox::confirmtextKeyPress(char key) {
    if (key != '\r') return false;
    // A second Enter then presses OK.
    view_.SetFocus(desktop::PasswordDialogControl::OKBtn);
    return true;
}

void Tpasswordbox::maskpasswordcheckClick() {
    view_.SetPasswordMasked(view_.MaskChecked());
}

void Tpasswordbox::OKBtnClick() {
    auto& context = session_.context;
    context.password = view_.PasswordText();
    // Unmasked, the user can see what was typed, so no confirmation is asked.
    if (view_.MaskChecked() && view_.ConfirmText() != context.password) {
        messages_.ShowMessage(desktop::MessageKind::Warning, kNotConfirmed,
                              desktop::MessageButtons::Ok);
        view_.SetPasswordText("");
        view_.SetConfirmText("");
        return;
    }
    if (context.useKeyFile) context.keyMask = context.password;
    view_.CloseModal();
}

void Tpasswordbox::CancelBtnClick() {
    auto& context = session_.context;
    context.password.clear();
    context.keyMask.clear();
    context.keyFilePath.clear();
    context.useKeyFile = false;
    view_.CloseModal();
}

void Tpasswordbox::importbuttnClick() {
    view_.Hide();
    if (const auto chosen = chooser_.ChooseFile(kKeyFileTitle, KeyFileFilters())) {
        auto& context = session_.context;
        context.keyFilePath = *chosen;
        view_.SetPrompt("Key will be imported from " + AsciiUpperCopy(*chosen) +
                        ". You may mask this key by typing a password in the fields above, or "
                        "you may leave them blank.");
        context.useKeyFile = true;
    }
    // The fields keep what was typed: the opening steps do not run again.
    view_.Show();
}

void Tpasswordbox::Timer1Timer() {
    view_.SetPromptColor(view_.PromptColor() == kBlack ? kAqua : kBlack);
}

}  // namespace tw
