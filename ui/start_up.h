#pragma once

#include "desktop/message_box.h"
#include "session/session.h"
#include "settings/admin_password_box.h"
#include "settings/options_form.h"

namespace tw {

// The windows the start-up sequence works through.
struct StartUpWindows {
    TAdpasswordbox& adpasswordbox;
    TOptionsForm& optionsForm;
    desktop::MessageBoxes& boxes;
};

// The main window's first showing (its FormShow), before it becomes visible:
// resets the shared state, reads (or creates) the administrator record, loads
// and applies the settings, and runs the administrator check when they ask
// for it. False when the program is to end here: a state file that exists
// could not be read (reported), or the administrator check was cancelled.
bool RunStartUpSequence(Session& session, StartUpWindows windows);

}  // namespace tw
