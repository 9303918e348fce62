#pragma once

#include <string>
#include <vector>

#include "desktop/key_file_chooser.h"
#include "desktop/message_box.h"
#include "desktop/password_dialog_view.h"
#include "desktop/rgb.h"
#include "session/session.h"
#include "text/password_request.h"

namespace tw {

// The processing password dialog. Every ciphering command shows it once; it
// leaves its outcome in the session's context: password, keyMask, useKeyFile
// and keyFilePath. It never writes a password anywhere else.
class Tpasswordbox : public PasswordRequest {
  public:
    static constexpr const char* kKeyFileTitle = "Please select Key file.";
    static constexpr desktop::Rgb kBlack{0, 0, 0};
    static constexpr desktop::Rgb kAqua{0, 255, 255};
    static constexpr int kBlinkMs = 500;  // Timer1's interval
    static std::vector<desktop::FileFilter> KeyFileFilters();

    Tpasswordbox(Session& session, desktop::PasswordDialogView& view,
                 desktop::KeyFileChooser& chooser, desktop::MessageBoxes& messages);

    // PasswordRequest
    void ShowModal() override;

    void FormActivate();
    // True when the key was taken (Enter); other keys are typed normally.
    bool PasswordtextKeyPress(char key);
    bool confirmtextKeyPress(char key);
    void maskpasswordcheckClick();
    void OKBtnClick();
    // Also Escape, the title bar's close box and the system's close key.
    void CancelBtnClick();
    void importbuttnClick();
    void Timer1Timer();

  private:
    Session& session_;
    desktop::PasswordDialogView& view_;
    desktop::KeyFileChooser& chooser_;
    desktop::MessageBoxes& messages_;
};

}  // namespace tw
