#pragma once

#include "desktop/message_box.h"
#include "processing/file_selection.h"
#include "processing/main_window_steps.h"
#include "session/session.h"

namespace tw {

// "Destroy &File(s)": securely deletes the viewed file, or every selected
// file when "Multiple File Processing" says so, and updates the list, the
// browse control, the editor and the status display.
//
// The Click handlers are the command boundary: a FileError is shown in an
// error box and the window is brought back to the viewed entry.
class DestroyCommands {
  public:
    DestroyCommands(Session& session, desktop::MessageBoxes& boxes, FileSelection& openform,
                    MainWindowSteps& mainform);

    void deletebuttnClick();
    void destroymnuClick();

    // The two commands; they let a FileError through to the handlers above.
    void DestroyCurrentFile();
    void DestroySelectedFiles();

  private:
    Session& session_;
    desktop::MessageBoxes& boxes_;
    FileSelection& openform_;
    MainWindowSteps& mainform_;
};

}  // namespace tw
