#pragma once

#include <string>

#include "desktop/message_box.h"
#include "files/file_error.h"

namespace tw {

// The error box of a command that had to stop: the message, an OK button.
inline void ShowErrorBox(desktop::MessageBoxes& boxes, const std::string& message) {
    boxes.ShowMessage(desktop::MessageKind::Error, message, desktop::MessageButtons::Ok);
}

// The boundary of a command: runs step and shows a FileError that ends it in
// the error box. Returns whether the step ran to its end.
template <typename Step>
bool ShowingFileErrors(desktop::MessageBoxes& boxes, Step&& step) {
    try {
        step();
        return true;
    } catch (const FileError& error) {
        ShowErrorBox(boxes, error.what());
    }
    return false;
}

}  // namespace tw
