#include "text/text_engine.h"

#include <cstdint>

namespace tw {

namespace {

constexpr int kHigh = 126;
// The unchained running value stays in 0..94 for both engines, so one wrap by
// the ring width always brings a shifted character back into range.
constexpr std::int32_t kRunningFold = 94;
constexpr std::int32_t kChainTableModulus = 95;

struct Ring {
    int low;
    int width;
};

Ring RingOf(TextEngine engine) {
    return engine == TextEngine::Vavezodav ? Ring{33, 94} : Ring{32, 95};
}

bool InRing(const Ring& ring, unsigned char c) {
    return c >= ring.low && c <= kHigh;
}

int ShiftUp(const Ring& ring, int c, std::int64_t by) {
    auto t = static_cast<int>(c + by);
    if (t > kHigh) t -= ring.width;
    return t;
}

int ShiftDown(const Ring& ring, int c, std::int64_t by) {
    auto t = static_cast<int>(c - by);
    if (t < ring.low) t += ring.width;
    return t;
}

// Walks the characters in the ring; step returns the new character code and
// updates the table entry it was handed.
template <typename Step>
void Walk(const Ring& ring, std::string& text, Step step) {
    std::size_t i = 0;
    for (char& ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!InRing(ring, c)) continue;
        ch = static_cast<char>(step(static_cast<int>(c), i));
        i = (i + 1) % kKeyTableSize;
    }
}

void RunUnchained(KeySchedule& schedule, const Ring& ring, bool encipher, std::string& text) {
    auto& table = schedule.table;
    std::int32_t a = table[kChainStartIndex];
    Walk(ring, text, [&](int c, std::size_t i) {
        // The shift is the running value before this character, so the key
        // stream never depends on the text.
        const int t = encipher ? ShiftUp(ring, c, a) : ShiftDown(ring, c, a);
        a += table[i];
        if (a > kRunningFold) a -= kRunningFold;
        table[i] = a;
        return t;
    });
}

void RunChained(KeySchedule& schedule, const Ring& ring, bool encipher, std::string& text) {
    auto& table = schedule.table;
    std::int64_t a = table[kChainStartIndex];
    Walk(ring, text, [&](int c, std::size_t i) {
        const std::int64_t k = table[i];
        const int t = encipher ? ShiftUp(ring, c, k) : ShiftDown(ring, c, k);
        // A plain sum reduced by 2^31 - 1; only texts of some 22 million
        // characters ever reach it.
        a = (a + k) % kChainModulus;
        // Both sides feed the enciphered character back, so once the table
        // has wrapped every shift depends on the ciphertext before it.
        const int enciphered = encipher ? t : c;
        table[i] = static_cast<std::int32_t>((k + enciphered + a) % kChainTableModulus);
        return t;
    });
}

void Run(KeySchedule& schedule, TextEngine engine, bool chained, bool encipher, std::string& text) {
    const Ring ring = RingOf(engine);
    if (chained) {
        RunChained(schedule, ring, encipher, text);
    } else {
        RunUnchained(schedule, ring, encipher, text);
    }
}

}  // namespace

TextEngine EngineForFormat(EncodingFormat format) {
    return format == EncodingFormat::Mail ? TextEngine::Vavezodav : TextEngine::Text;
}

void EncipherText(KeySchedule& schedule, TextEngine engine, bool chained, std::string& text) {
    Run(schedule, engine, chained, true, text);
}

void DecipherText(KeySchedule& schedule, TextEngine engine, bool chained, std::string& text) {
    Run(schedule, engine, chained, false, text);
}

}  // namespace tw
