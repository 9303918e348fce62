#pragma once

#include <string>

#include "cipher/secret_memory.h"
#include "desktop/rgb.h"

namespace tw::desktop {

// The controls of the password dialog that can take the focus.
enum class PasswordDialogControl { Passwordtext, confirmtext, OKBtn };

// What the password dialog's presenter asks of its window. Texts are UTF-8;
// the two edit fields hand back exactly the bytes of what was typed.
class PasswordDialogView {
  public:
    virtual ~PasswordDialogView() = default;

    // The prompt along the bottom edge, and its text colour (the blinking).
    virtual void SetPrompt(const std::string& text) = 0;
    virtual Rgb PromptColor() const = 0;
    virtual void SetPromptColor(Rgb color) = 0;

    // What the fields hold, handed over in secret memory.
    virtual SecretString PasswordText() const = 0;
    virtual void SetPasswordText(const std::string& text) = 0;
    virtual SecretString ConfirmText() const = 0;
    virtual void SetConfirmText(const std::string& text) = 0;

    // The "&Mask Password" box; the window ticks and unticks it on a click by itself.
    virtual bool MaskChecked() const = 0;
    virtual void SetMaskChecked(bool checked) = 0;
    // Whether the password field shows "#" for each character or the characters
    // themselves. The confirmation field always masks.
    virtual void SetPasswordMasked(bool masked) = 0;

    virtual void SetFocus(PasswordDialogControl control) = 0;

    // Takes the dialog off the screen and puts it back while it stays modal
    // (the key-file chooser is shown in between).
    virtual void Hide() = 0;
    virtual void Show() = 0;

    // Shows the dialog modally; returns once CloseModal has been called.
    virtual void ExecModal() = 0;
    virtual void CloseModal() = 0;
};

}  // namespace tw::desktop
