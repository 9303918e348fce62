// Format detection on an arbitrary tail: the last bytes of a file of any size.

#include <algorithm>

#include "cipher/key_schedule.h"
#include "cipher/trailer.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first eight bytes say how long the file is beyond the window.
    std::uint64_t extra = 0;
    for (std::size_t k = 0; k < std::min<std::size_t>(8, size); ++k) extra = extra << 8 | data[k];
    const std::size_t skip = std::min<std::size_t>(8, size);
    const std::string_view window = tw::fuzz::Bytes(data + skip, size - skip);
    const auto beyond = static_cast<std::int64_t>(extra % (std::uint64_t{1} << 40));
    const std::int64_t fileSize = beyond + static_cast<std::int64_t>(window.size());
    const tw::TailReading reading = tw::ReadTail(window, beyond, fileSize);
    // What a decoder would cut must lie within the file.
    if (reading.format != tw::EncodingFormat::Nonencoded &&
        (!reading.trailerLength || *reading.trailerLength < 0 ||
         *reading.trailerLength > fileSize)) {
        __builtin_trap();
    }
    if (reading.storedCheck.size() > tw::kCheckStringLength) __builtin_trap();
    return 0;
}
