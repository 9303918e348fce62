// A segment of the journal's shared log, as a killed process leaves it.

#include "cipher/journal_entry.h"
#include "cipher/journal_log.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(tw::fuzz::Bytes(data, size));
    // Every entry read out of a segment is one an entry file could hold: it
    // writes back as the same entry.
    for (const tw::JournalEntry& entry : tw::JournalLog::EntriesIn(bytes)) {
        const std::string again = tw::SerializeJournalEntry(entry);
        if (tw::ParseJournalEntry(again) != entry) __builtin_trap();
    }
    return 0;
}
