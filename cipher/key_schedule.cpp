/*
 * Expands a password into the key table. The sum of its bytes seeds the generator, then each entry
 * mixes a bounded draw, the entry before it and the next key character, so an entry depends on all
 * earlier ones.
 */
#include "cipher/key_schedule.h"

#include <algorithm>
#include <stdexcept>

namespace tw {

void BuildKeySchedule(KeySchedule& schedule, RandomGenerator& generator,
                      std::string_view password) {
    // With no characters the inner loop would never advance i and the outer loop would not end.
    if (password.empty()) {
        throw std::invalid_argument("BuildKeySchedule needs a password of at least one byte");
    }
    const auto modulus = static_cast<std::uint32_t>(schedule.params.modulus);
    schedule.checkString = "xxxxx";
    schedule.keyChars.assign(password);

    std::uint32_t sum = 0;
    for (const char c : password) sum += static_cast<unsigned char>(c);
    generator.state = sum;
    std::uint32_t r = sum % modulus;

    int i = 0;
    std::size_t checkPos = 0;
    while (i < kKeyTableSize) {
        for (const char keyChar : schedule.keyChars) {
            const auto k = static_cast<unsigned char>(keyChar);
            if (i >= kKeyTableSize) break;
            const std::uint32_t a = generator.Draw(r);
            r = static_cast<std::uint32_t>((static_cast<std::uint64_t>(a) + r + k) % modulus);
            schedule.table[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(r);
            ++i;
        }
        // Each pass overwrites one slot in turn with a character in 32..126: 8 key characters take
        // 63 passes, the last writing slot 2.
        schedule.checkString[checkPos] = static_cast<char>(r % 95 + 32);
        checkPos = (checkPos + 1) % kCheckStringLength;
        std::rotate(schedule.keyChars.begin(), schedule.keyChars.begin() + 1,
                    schedule.keyChars.end());
    }
}

}  // namespace tw
