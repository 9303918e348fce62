#pragma once

#include <string>

#include "cipher/encoding_format.h"
#include "cipher/key_schedule.h"

namespace tw {

// The two character engines of ciphertext blocks. Both leave control
// characters and codes above 126 where they are, without moving the key
// state, so line breaks and non-ASCII bytes survive and the body keeps the
// text's line structure.
enum class TextEngine {
    Text,       // codes 32..126, a ring of 95
    Vavezodav,  // codes 33..126, a ring of 94; spaces are spelled "^~^" before it runs
};

// "mail" selects the Vavezodav Engine; every other word the Text Engine.
TextEngine EngineForFormat(EncodingFormat format);

// Encipher or decipher text in place, walking and rewriting schedule.table
// from entry 0 with entry 501 as the running start value. The table is used up:
// rebuild the schedule before the next run.
void EncipherText(KeySchedule& schedule, TextEngine engine, bool chained, std::string& text);
void DecipherText(KeySchedule& schedule, TextEngine engine, bool chained, std::string& text);

}  // namespace tw
