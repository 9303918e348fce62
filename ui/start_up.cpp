#include "ui/start_up.h"

#include <stdexcept>

#include "files/file_error.h"

namespace tw {

bool RunStartUpSequence(Session& session, StartUpWindows windows) {
    auto report = [&](const std::exception& error) {
        windows.boxes.ShowMessage(desktop::MessageKind::Error, error.what(),
                                  desktop::MessageButtons::Ok);
    };

    session.editorShown = true;
    session.context.chained = false;
    session.context.currentFile = kUntitled;
    session.context.password.clear();

    bool found = false;
    try {
        found = windows.adpasswordbox.ReadRecord();
    } catch (const FileError& error) {
        // Without the stored password the check could not be made.
        report(error);
        return false;
    }
    if (!found) {
        try {
            windows.adpasswordbox.CreateRecord();
        } catch (const std::runtime_error& error) {
            // The initial password holds in memory; the next start tries again.
            report(error);
        }
    }
    return windows.optionsForm.LoadSettings();
}

}  // namespace tw
