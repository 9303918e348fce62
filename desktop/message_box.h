#pragma once

#include <string>

namespace tw::desktop {

enum class MessageKind { Information, Warning, Error, Confirmation };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
// What the user pressed. Closing a box without a button counts as Cancel
// (or No for a Yes/No box).
enum class MessageAnswer { Ok, Cancel, Yes, No };

// A modal message box of a kind, with its text and buttons.
class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    virtual MessageAnswer ShowMessage(MessageKind kind, const std::string& text,
                                      MessageButtons buttons) = 0;
};

}  // namespace tw::desktop
