#pragma once

#include <vector>

#include "desktop/message_box.h"
#include "processing/recovery.h"
#include "session/session.h"
#include "text/password_request.h"

namespace tw {

// The desktop program's side of recovery: it says plainly what became of a
// half-processed file, asks whether to finish the work or roll it back, asks
// for the password through the password dialog, recovers the file and says
// how that went. The context's password and key-file choice are the same
// afterwards as before, so a command that meets such a file goes on with its
// own.
//
// Returns the outcome, or nullopt when the user left the file for later.
// Input/output failures are shown in an error box, not thrown.
std::optional<RecoveryOutcome> OfferRecovery(Session& session, desktop::MessageBoxes& boxes,
                                             PasswordRequest& passwordbox,
                                             const InterruptedFile& file);

// Several files at once (a batch stopped before its end leaves thousands):
// one question for all of them (finish, roll back or leave them), one
// password, the files recovered one after another with the progress shown,
// then one word on how it went, and one offer to forget those left alone.
// The context's key choice is the same afterwards as before.
void OfferRecoveryOfAll(Session& session, desktop::MessageBoxes& boxes,
                        PasswordRequest& passwordbox, const std::vector<InterruptedFile>& files);

// At start-up: OfferRecovery for the one file the journal names, or
// OfferRecoveryOfAll for several, and a word for every entry it cannot read.
void RecoverInterruptedFilesAtStart(Session& session, desktop::MessageBoxes& boxes,
                                    PasswordRequest& passwordbox);

}  // namespace tw
