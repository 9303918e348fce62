#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cipher/in_place_run.h"
#include "cipher/journal.h"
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

    // Where the file engines note what they are about to change, so that an
    // interrupted file can be finished or rolled back; none by default (the
    // front ends give the one in the settings folder).
    std::optional<Journal> journal;
    // The entry of the file an engine has just finished, kept until the
    // caller has renamed the file (FinishJournalEntry drops it).
    std::optional<JournalRecord> journalInProgress;
    RunPacing pacing;
};

// Drops the entry of the file just processed, once its rename is done.
void FinishJournalEntry(Session& session);

}  // namespace tw
