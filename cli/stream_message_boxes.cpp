/*
 * Turns a message box into text on a stream, flushed at once, with an answer that depends on the
 * buttons alone; the kind plays no part.
 */
#include "cli/stream_message_boxes.h"

#include "cli/printable.h"

namespace tw::cli {

desktop::MessageAnswer StreamMessageBoxes::ShowMessage(desktop::MessageKind /*kind*/,
                                                       const std::string& text,
                                                       desktop::MessageButtons buttons) {
    stream_ << Printable(text) << "\n";
    stream_.flush();
    switch (buttons) {
        case desktop::MessageButtons::YesNo:
        case desktop::MessageButtons::YesNoCancel:
            return desktop::MessageAnswer::Yes;
        case desktop::MessageButtons::Ok:
        case desktop::MessageButtons::OkCancel:
            break;
    }
    // Reached for Ok and OkCancel, so Cancel is never the answer.
    return desktop::MessageAnswer::Ok;
}

}  // namespace tw::cli
