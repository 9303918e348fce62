#pragma once

#include "cipher/key_schedule.h"
#include "cipher/key_schedule_memo.h"
#include "cipher/processing_context.h"
#include "cipher/random_generator.h"

namespace tw {

// The state the cipher core keeps once for the program's run and hands from
// step to step: the generator, the key schedule and the processing context.
// The program's Session holds it beside the settings and the window state.
struct CipherState {
    RandomGenerator generator;
    KeySchedule schedule;
    // Within a batch of files, the schedule and its key check as last built
    // from the password; emptied when the batch ends.
    KeyScheduleMemo scheduleMemo;
    ProcessingContext context;
    const Clock* clock = &SystemClock();
};

}  // namespace tw
