#pragma once

#include <functional>
#include <string>

#include "desktop/password_dialog_view.h"

namespace tw::test {

// A scripted password dialog window. While "modal" it runs `whileModal`, where a
// test plays the user (types into the focused field, presses buttons by calling
// the presenter's handlers). Records what the presenter did to it.
class FakePasswordDialogView : public desktop::PasswordDialogView {
  public:
    void SetPrompt(const std::string& text) override { prompt = text; }
    desktop::Rgb PromptColor() const override { return promptColor; }
    void SetPromptColor(desktop::Rgb color) override { promptColor = color; }
    SecretString PasswordText() const override { return SecretString(passwordText); }
    void SetPasswordText(const std::string& text) override { passwordText = text; }
    SecretString ConfirmText() const override { return SecretString(confirmText); }
    void SetConfirmText(const std::string& text) override { confirmText = text; }
    bool MaskChecked() const override { return maskChecked; }
    void SetMaskChecked(bool checked) override { maskChecked = checked; }
    void SetPasswordMasked(bool masked) override { passwordMasked = masked; }
    void SetFocus(desktop::PasswordDialogControl control) override { focus = control; }
    void Hide() override { hidden = true; }
    void Show() override { hidden = false; }
    void ExecModal() override;
    void CloseModal() override { ++closeCount; }

    // The user types text into the field that has the focus (appending).
    void Type(const std::string& text);

    std::function<void()> whileModal;

    std::string prompt;
    desktop::Rgb promptColor{0, 0, 0};
    std::string passwordText;
    std::string confirmText;
    bool maskChecked = false;
    bool passwordMasked = false;
    desktop::PasswordDialogControl focus = desktop::PasswordDialogControl::OKBtn;
    bool hidden = false;
    bool modal = false;
    int execCount = 0;
    int closeCount = 0;
};

}  // namespace tw::test
