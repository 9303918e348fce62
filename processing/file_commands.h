#pragma once

#include <cstddef>
#include <string>

#include "desktop/message_box.h"
#include "processing/batch_progress.h"
#include "processing/file_step.h"
#include "processing/main_window_steps.h"
#include "session/session.h"
#include "text/password_request.h"

namespace tw {

// The main window's Encrypt and Decrypt commands over the selected files, or
// over the viewed file only when "Multiple File Processing" says so.
//
// The Click handlers are the command boundary: a FileError from any step is
// shown in an error box there, and the window is brought back to the viewed
// entry (caption, panels, editor).
class FileCommands {
  public:
    FileCommands(Session& session, desktop::MessageBoxes& boxes, PasswordRequest& passwordbox,
                 MainWindowSteps& mainform);

    void encryptbuttnClick();
    void dmnuEncryptFilesClick();
    void decryptbuttnClick();
    void dmnuDecryptFilesClick();

    // The four commands; they let a FileError through to the handlers above.
    void EncryptCurrentFile();
    void EncryptSelectedFiles();
    void DecryptCurrentFile();
    void DecryptSelectedFiles();

  private:
    void Run(void (FileCommands::*command)());
    bool OpeningSteps(bool singleFile, const char* operation);
    // Takes entry index through the per-file step, the window following it,
    // and shows the outcome: a refusal's message; the new name written into
    // the entry, or, when the rename failed, the old one kept (with a message).
    FileOutcome ProcessEntry(std::size_t index);
    void ShowOutcome(std::size_t index, const std::string& path, const FileOutcome& outcome);
    void ProcessViewedEntry();
    // The whole list as one batch: small files side by side (see
    // RunSideBySide), each outcome shown in list order on this thread, as one
    // file after another would show it.
    void ProcessEveryEntry();
    void ProcessEntriesSideBySide(BatchProgressReport& batch);

    Session& session_;
    desktop::MessageBoxes& boxes_;
    PasswordRequest& passwordbox_;
    MainWindowSteps& mainform_;
    bool windowChanged_ = false;
};

}  // namespace tw
