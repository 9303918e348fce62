#include "settings/admin_password_box.h"

#include <stdexcept>

#include "files/file_error.h"
#include "settings/admin_record.h"

namespace tw {

using desktop::MessageButtons;
using desktop::MessageKind;

namespace {

// Wipes a secret when it goes out of scope, however the scope is left.
struct WipeOnExit {
    std::string& secret;
    ~WipeOnExit() { WipeSecret(secret); }
};

}  // namespace

TAdpasswordbox::TAdpasswordbox(desktop::AdminDialogView& view, desktop::MessageBoxes& boxes,
                               std::string recordPath)
    : view_(view), boxes_(boxes), recordPath_(std::move(recordPath)) {
    view_.SetPrompt(kEntryPrompt);
}

TAdpasswordbox::~TAdpasswordbox() {
    WipeSecret(entry_);
}

bool TAdpasswordbox::ReadRecord() {
    return ReadAdminRecord(recordPath_, adminPassword_);
}

void TAdpasswordbox::CreateRecord() {
    adminPassword_ = HashAdminPassword(InitialAdminPassword());
    WriteAdminRecord(recordPath_, adminPassword_);
}

// ---- the dialog ----

void TAdpasswordbox::FormShow() {
    view_.SetPasswordText("");
    WipeSecret(entry_);
}

void TAdpasswordbox::PasswordtextChange() {
    WipeSecret(entry_);
    entry_ = view_.PasswordText();
}

void TAdpasswordbox::OKBtnClick() {
    view_.CloseModal();
}

void TAdpasswordbox::CancelBtnClick() {
    WipeSecret(entry_);
    view_.CloseModal();
}

std::string TAdpasswordbox::Ask(const char* prompt) {
    view_.SetPrompt(prompt);
    FormShow();
    view_.ExecModal();
    std::string entered = std::move(entry_);
    entry_.clear();
    // The field need not hold the text while the dialog is hidden.
    view_.SetPasswordText("");
    WipeSecret(entry_);
    return entered;
}

// ---- the start-up check ----

bool TAdpasswordbox::CheckAdministrator() {
    for (;;) {
        std::string entered = Ask(kEntryPrompt);
        WipeOnExit wipe{entered};
        if (entered.empty()) return false;
        if (AdminPasswordMatches(adminPassword_, entered)) return true;
    }
}

// ---- the change command ----

void TAdpasswordbox::ChangeAdministratorPassword1Click() {
    std::optional<std::string> candidate;
    try {
        candidate = AdminPasswordMatches(adminPassword_, InitialAdminPassword())
                        ? ChooseFirstPassword()
                        : ReplaceChosenPassword();
        if (candidate) Store(*candidate);
    } catch (const std::runtime_error& error) {
        // A record that cannot be written (FileError), or no memory to hash in.
        boxes_.ShowMessage(MessageKind::Error, error.what(), MessageButtons::Ok);
    }
    if (candidate) WipeSecret(*candidate);
}

std::string TAdpasswordbox::AskNewPassword(const char* prompt) {
    for (;;) {
        std::string entered = Ask(prompt);
        if (CharacterCount(entered) <= kMaxAdminPasswordLength) return entered;
        WipeSecret(entered);
        boxes_.ShowMessage(MessageKind::Warning, kTooLong, MessageButtons::Ok);
    }
}

std::optional<std::string> TAdpasswordbox::ChooseFirstPassword() {
    for (;;) {
        std::string first = AskNewPassword(kNewPrompt);
        WipeOnExit wipeFirst{first};
        if (first.empty()) return std::nullopt;
        std::string again = Ask(kConfirmPrompt);
        WipeOnExit wipeAgain{again};
        if (again.empty()) return std::nullopt;
        // A mismatch starts again from the new password, without a word.
        if (again == first) return std::string(first);
    }
}

std::optional<std::string> TAdpasswordbox::ReplaceChosenPassword() {
    {
        std::string old = Ask(kOldPrompt);
        WipeOnExit wipeOld{old};
        if (old.empty()) return std::nullopt;
        if (!AdminPasswordMatches(adminPassword_, old)) {
            boxes_.ShowMessage(MessageKind::Information, kIncorrectOld, MessageButtons::Ok);
            return std::nullopt;
        }
    }
    for (;;) {
        std::string first = AskNewPassword(kNewCarefullyPrompt);
        WipeOnExit wipeFirst{first};
        if (first.empty()) return std::nullopt;
        // An empty confirmation is a mismatch here, not a cancel.
        std::string again = Ask(kConfirmPrompt);
        WipeOnExit wipeAgain{again};
        if (again == first) return std::string(first);
        boxes_.ShowMessage(MessageKind::Warning, kMismatch, MessageButtons::Ok);
    }
}

void TAdpasswordbox::Store(std::string& candidate) {
    // The new password is in force from here on, even when the record cannot
    // be written: then it holds for the rest of this run only.
    adminPassword_ = HashAdminPassword(candidate);
    WipeSecret(candidate);
    WriteAdminRecord(recordPath_, adminPassword_);
}

}  // namespace tw
