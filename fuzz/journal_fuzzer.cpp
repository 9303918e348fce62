// A journal entry as found in the settings folder after a crash.

#include "cipher/journal_entry.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto entry = tw::ParseJournalEntry(tw::fuzz::Bytes(data, size));
    if (!entry) return 0;
    // What is accepted describes a run within the data, and writes back
    // as the same entry.
    if (entry->checkpoint > entry->runEnd || entry->runEnd > entry->dataLength ||
        entry->WindowsEnd() > entry->runEnd || entry->WindowsEnd() < entry->checkpoint) {
        __builtin_trap();
    }
    const std::string again = tw::SerializeJournalEntry(*entry);
    if (tw::ParseJournalEntry(again) != entry) __builtin_trap();
    return 0;
}
