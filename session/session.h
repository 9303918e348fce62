#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cipher/cipher_state.h"
#include "cipher/file_engine.h"
#include "cipher/lasting_batch.h"
#include "desktop/progress.h"
#include "settings/settings_record.h"

namespace tw {

// Everything the program keeps once for its whole run: the cipher state, the
// settings and the state of the windows. main() owns one; tests make a fresh
// one each. Passed by reference, never reached through a global.
struct Session : CipherState {
    SettingsRecord settings;
    bool editorShown = false;

    // The files selected for processing (full paths, in list order) and the
    // position of the one viewed in the editor.
    std::vector<std::string> selectedlist;
    int viewedIndex = 0;

    // Where the file engines report long work; none by default.
    desktop::Progress* progress = nullptr;

    // Where the file engines note what they are about to change, so that an
    // interrupted file can be finished or rolled back; none by default (the
    // front ends give the one in the settings folder).
    std::optional<Journal> journal;
    RunPacing pacing;

    // When a batch flushes its files together at its end: the per-file step
    // hands each finished file here instead of flushing it. None by default.
    LastingBatch* lastingBatch = nullptr;
};

// How the file engines run under the session's settings, progress display
// and journal.
inline FileEngineOptions EngineOptionsOf(const Session& session) {
    return {IsOn(session.settings.appendChecksum),
            session.progress,
            session.journal ? &*session.journal : nullptr,
            IsOn(session.settings.scrambleNames),
            session.pacing,
            session.lastingBatch != nullptr};
}

}  // namespace tw
