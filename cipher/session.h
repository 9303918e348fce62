#pragma once

#include <string>
#include <vector>

#include "cipher/key_schedule.h"
#include "cipher/processing_context.h"
#include "cipher/random_generator.h"
#include "cipher/settings_record.h"
#include "desktop/progress.h"

namespace tw {

// Everything the program keeps once for its whole run. main() owns one; tests
// make a fresh one each. Passed by reference, never reached through a global.
struct Session {
    RandomGenerator generator;
    KeySchedule schedule;
    ProcessingContext context;
    SettingsRecord settings;
    bool editorShown = false;

    // The files selected for processing (full paths, in list order) and the
    // position of the one viewed in the editor.
    std::vector<std::string> selectedlist;
    int viewedIndex = 0;

    const Clock* clock = &SystemClock();
    // Where the file engines report long work; none by default.
    desktop::Progress* progress = nullptr;
};

}  // namespace tw
