#include <gtest/gtest.h>

#include <string>

#include "cipher/key_schedule.h"
#include "tests/support/temp_dir.h"
#include "text/text_engine.h"

namespace tw {
namespace {

// A table set by hand, so that every expected character below can be followed
// with pencil and paper: entry 501 is the start value, entries 0..3 the first
// keys, the rest 0.
KeySchedule HandTable(int start) {
    KeySchedule ks;
    ks.table.fill(0);
    ks.table[501] = start;
    ks.table[0] = 5;
    ks.table[1] = 90;
    ks.table[2] = 3;
    ks.table[3] = 80;
    return ks;
}

struct HandVector {
    const char* name;
    TextEngine engine;
    bool chained;
    int start;
    std::string plain;
    std::string cipher;
};

class TextEngineHandVectors : public testing::TestWithParam<HandVector> {};

TEST_P(TextEngineHandVectors, EnciphersAsDerivedAndDeciphersBack) {
    const HandVector& v = GetParam();
    KeySchedule ks = HandTable(v.start);
    std::string text = v.plain;
    EncipherText(ks, v.engine, v.chained, text);
    EXPECT_EQ(text, v.cipher);

    ks = HandTable(v.start);
    DecipherText(ks, v.engine, v.chained, text);
    EXPECT_EQ(text, v.plain);
}

INSTANTIATE_TEST_SUITE_P(
    Derivations, TextEngineHandVectors,
    testing::Values(
        // a=10: 'a'+10 = 'k'; a=10+5=15. Tab passes untouched. 'b'+15 = 'q';
        // a=15+90=105, over 94 so 11. '~'+11 = 137, over 126 so -95 = 42 '*'.
        HandVector{"TextUnchained", TextEngine::Text, false, 10, "a\tb~", "k\tq*"},
        // Ring 94: 'a'+10='k' (a 15); '^'+15='m' (a 11); '~'+11=137-94=43 '+'
        // (a 14); '^'+14='l' (a 14+80=94, not over 94); 'b'+94=192-94 = 'b'.
        HandVector{"VavezodavUnchained", TextEngine::Vavezodav, false, 10, "a^~^b", "km+lb"},
        // k=5: 'a'+5='f'; k=90: '~'+90=216-95=121 'y'; k=3: 'b'+3='e'.
        HandVector{"TextChained", TextEngine::Text, true, 50, "a~b", "fye"},
        // Ring 94: '~'+5=131-94=37 '%'; '^'+90=184-94=90 'Z'; '~'+3=129-94=35 '#';
        // '^'+80=174-94=80 'P'.
        HandVector{"VavezodavChained", TextEngine::Vavezodav, true, 50, "~^~^", "%Z#P"},
        // The Text Engine shifts a space; 126 is the last enciphered code.
        // a=10: ' '+10 = '*'; a=15: '~'+15 = 141-95 = 46 '.'.
        HandVector{"TextSpaceAndTilde", TextEngine::Text, false, 10, " ~", "*."},
        // The Vavezodav Engine leaves a space alone and does not move its key.
        // a=10: '!'+10 = '+'; a=15: '!'+15 = '0'.
        HandVector{"VavezodavLeavesSpace", TextEngine::Vavezodav, false, 10, "! !", "+ 0"}),
    [](const testing::TestParamInfo<HandVector>& row) { return std::string(row.param.name); });

// Chained, the enciphered character is fed back into the entry just used:
// over an all-zero table every shift is 0 until the position wraps, the
// entries have become 'A' mod 95 = 65 by then, and character 503 is shifted by 65.
TEST(TextEngine, ChainedFeedsCiphertextBackAfterTheTableWraps) {
    for (const auto& [engine, wrapped] :
         {std::pair{TextEngine::Text, '#'}, std::pair{TextEngine::Vavezodav, '$'}}) {
        KeySchedule ks;
        ks.table.fill(0);
        std::string text(503, 'A');
        EncipherText(ks, engine, true, text);
        EXPECT_EQ(text, std::string(502, 'A') + wrapped);
        // Entry 0, used a second time: k 65, the enciphered character, and the
        // running sum, which is that one k of 65.
        EXPECT_EQ(ks.table[0], (65 + wrapped + 65) % 95);
    }
}

// Unchained, the table takes the running sums whatever the text says, so two
// texts of the same in-range length leave the same table.
TEST(TextEngine, UnchainedKeyStreamIgnoresTheText) {
    KeySchedule a = HandTable(10);
    KeySchedule b = HandTable(10);
    std::string x = "abcdef";
    std::string y = "zzzzzz";
    EncipherText(a, TextEngine::Text, false, x);
    EncipherText(b, TextEngine::Text, false, y);
    EXPECT_EQ(a.table, b.table);
}

TEST(TextEngine, FormatWordChoosesTheEngine) {
    EXPECT_EQ(EngineForFormat(EncodingFormat::Mail), TextEngine::Vavezodav);
    EXPECT_EQ(EngineForFormat(EncodingFormat::Ascii), TextEngine::Text);
    EXPECT_EQ(EngineForFormat(EncodingFormat::Binary), TextEngine::Text);
    EXPECT_EQ(EngineForFormat(EncodingFormat::MailImport), TextEngine::Text);
}

struct Variant {
    const char* name;
    TextEngine engine;
    bool chained;
};

class TextEngineVariants : public testing::TestWithParam<Variant> {
  protected:
    static KeySchedule Schedule(std::string_view password) {
        KeySchedule ks;
        ks.params = TextParams;
        RandomGenerator g;
        BuildKeySchedule(ks, g, password);
        return ks;
    }
};

// Line breaks, tabs, other control codes and bytes above 126 are no part of
// either ring: they stay in place, and the key state does not move.
TEST_P(TextEngineVariants, OutOfRangeCharactersPassAndKeepTheKeyState) {
    const Variant& v = GetParam();
    std::string text;
    for (int c = 0; c < 32; ++c) text += static_cast<char>(c);
    for (int c = 127; c < 256; ++c) text += static_cast<char>(c);
    if (v.engine == TextEngine::Vavezodav) text += ' ';
    const std::string original = text;

    KeySchedule ks = Schedule("pw");
    const auto before = ks.table;
    EncipherText(ks, v.engine, v.chained, text);
    EXPECT_EQ(text, original);
    EXPECT_EQ(ks.table, before);
}

// Over generated bytes of many lengths (past the 502-entry wrap and with every
// byte value), deciphering under a fresh schedule gives the text back, and only
// in-range characters change.
TEST_P(TextEngineVariants, RoundTripsGeneratedData) {
    const Variant& v = GetParam();
    const int low = v.engine == TextEngine::Vavezodav ? 33 : 32;
    for (const std::size_t length : {1u, 2u, 95u, 501u, 502u, 503u, 1500u, 5000u}) {
        const std::string plain = test::RandomBytes(length, static_cast<std::uint32_t>(length));
        std::string text = plain;
        KeySchedule ks = Schedule("generated data");
        EncipherText(ks, v.engine, v.chained, text);
        ASSERT_EQ(text.size(), plain.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto p = static_cast<unsigned char>(plain[i]);
            const auto c = static_cast<unsigned char>(text[i]);
            if (p < low || p > 126) {
                ASSERT_EQ(c, p) << "position " << i;
            } else {
                ASSERT_TRUE(c >= low && c <= 126) << "position " << i;
            }
        }
        ks = Schedule("generated data");
        DecipherText(ks, v.engine, v.chained, text);
        EXPECT_EQ(text, plain) << "length " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(All, TextEngineVariants,
                         testing::Values(Variant{"TextPlain", TextEngine::Text, false},
                                         Variant{"TextChained", TextEngine::Text, true},
                                         Variant{"VavezodavPlain", TextEngine::Vavezodav, false},
                                         Variant{"VavezodavChained", TextEngine::Vavezodav, true}),
                         [](const testing::TestParamInfo<Variant>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace tw
