#pragma once

#include <string>

namespace tw::desktop {

// What the administrator entry dialog's presenter (TAdpasswordbox) asks of its
// window: a prompt, one edit field that shows "*" for every character, OK (the
// default button) and Cancel (Escape). The window runs the presenter's
// PasswordtextChange after every edit of the field, OKBtnClick and
// CancelBtnClick for its buttons; its close box acts as Cancel.
class AdminDialogView {
  public:
    virtual ~AdminDialogView() = default;

    virtual void SetPrompt(const std::string& text) = 0;
    // The field's text as UTF-8 bytes. Setting it runs PasswordtextChange.
    virtual std::string PasswordText() const = 0;
    virtual void SetPasswordText(const std::string& text) = 0;

    // Shows the dialog modally, centred on the screen; returns once
    // CloseModal has been called.
    virtual void ExecModal() = 0;
    virtual void CloseModal() = 0;
};

}  // namespace tw::desktop
