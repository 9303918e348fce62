#pragma once

#include <cstddef>
#include <string>

#include "cipher/byte_transform.h"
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

// One engine run over a text that arrives in pieces: each Run continues where
// the last stopped, so the pieces give the same characters as the whole text
// at once. Starts at entry 0 with entry 501 as the running start value and
// uses the table up, as EncipherText does.
class TextCipherStream {
  public:
    TextCipherStream(KeySchedule& schedule, TextEngine engine, bool chained, bool encipher);
    void Run(char* data, std::size_t count);

  private:
    TransformFunction transform_;
    EngineCursor cursor_;
};

// Encipher or decipher text in place, walking and rewriting schedule.table
// from entry 0 with entry 501 as the running start value. The table is used up:
// rebuild the schedule before the next run.
void EncipherText(KeySchedule& schedule, TextEngine engine, bool chained, std::string& text);
void DecipherText(KeySchedule& schedule, TextEngine engine, bool chained, std::string& text);

}  // namespace tw
