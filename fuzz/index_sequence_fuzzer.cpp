// The index sequence read back from a trailer or a text block.

#include "cipher/index_sequence.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto positions = tw::ParseIndexSequence(tw::fuzz::Bytes(data, size));
    if (positions) {
        // What reads as a sequence writes back as one that reads the same.
        bool fits = true;
        for (const std::int32_t p : *positions) fits = fits && p >= 0 && p <= 9999999;
        if (fits && tw::ParseIndexSequence(tw::FormatIndexSequence(*positions)) != positions) {
            __builtin_trap();
        }
    }
    return 0;
}
