#pragma once

#include <optional>
#include <string>

#include "desktop/admin_dialog_view.h"
#include "desktop/message_box.h"
#include "settings/administrator_check.h"

namespace tw {

// The administrator entry dialog with the administrator password it guards:
// the record read (or created) at start-up, the start-up check and the change
// command. What is typed stays inside this presenter and is wiped once used;
// only the password's hash is kept, in memory and in the record.
class TAdpasswordbox : public AdministratorCheck {
  public:
    static constexpr const char* kEntryPrompt = "Enter your administrator password:";
    static constexpr const char* kNewPrompt = "Enter your new administrator password.";
    static constexpr const char* kConfirmPrompt = "Please Re-enter your password for confirmation.";
    static constexpr const char* kOldPrompt = "Enter your old administrator password.";
    static constexpr const char* kNewCarefullyPrompt = "Enter your new password carefully.";
    static constexpr const char* kIncorrectOld = "Incorrect password, Change aborted.";
    static constexpr const char* kMismatch =
        "The passwords you entered do not match. Please try again.";
    static constexpr const char* kTooLong =
        "The administrator password can have at most 32 characters. Please choose a shorter "
        "one.";

    // recordPath: the full path of the administrator record.
    TAdpasswordbox(desktop::AdminDialogView& view, desktop::MessageBoxes& boxes,
                   std::string recordPath);
    ~TAdpasswordbox() override;

    // The start-up step before the settings are loaded: ReadRecord takes the
    // stored hash from the record; false when there is no record. Throws
    // FileError when the record exists but cannot be read: start-up must not
    // go on without it.
    bool ReadRecord();
    // When there is none, CreateRecord writes a new record holding the
    // initial password. That password is in force from here on, also when the
    // record cannot be written (FileError).
    void CreateRecord();

    // AdministratorCheck: asks until the right password is entered or the
    // user cancels. A wrong entry brings the dialog back, empty, silently.
    bool CheckAdministrator() override;

    // File, Change Administrator Password.
    void ChangeAdministratorPassword1Click();

    // Dialog events.
    void FormShow();
    void PasswordtextChange();
    void OKBtnClick();
    // Also Escape and the close box.
    void CancelBtnClick();

    // The stored hash (adminPassword), for tests.
    const std::string& adminPassword() const { return adminPassword_; }

  private:
    // Shows the dialog with a prompt; returns what was entered, empty when
    // the user cancelled.
    std::string Ask(const char* prompt);
    // The two ways to a new password; nothing when the user gave up.
    std::optional<std::string> ChooseFirstPassword();
    std::optional<std::string> ReplaceChosenPassword();
    // Asks for a new password until one of at most 32 characters is entered.
    std::string AskNewPassword(const char* prompt);
    void Store(std::string& candidate);

    desktop::AdminDialogView& view_;
    desktop::MessageBoxes& boxes_;
    std::string recordPath_;
    std::string adminPassword_;
    std::string entry_;
};

}  // namespace tw
