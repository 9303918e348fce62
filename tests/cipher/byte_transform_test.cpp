/*
 * Checks the block transform in three ways: against a reference implementation where the chaining
 * sum wraps, against itself when the data is cut into pieces, and at the edges of its eight-byte
 * range test. Tables are passed by reference and may change during a run, so the tests copy a
 * table wherever two runs must start alike.
 */
#include "cipher/byte_transform.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cipher/key_schedule.h"
#include "tests/cipher/engine_reference.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using Table = std::array<std::int32_t, kKeyTableSize>;

Table BuiltTable(const EngineParams& params) {
    KeySchedule ks;
    ks.params = params;
    RandomGenerator g;
    BuildKeySchedule(ks, g, "transform test");
    return test::PlainTable(ks.table);
}

// Text-like bytes: mostly printable, some line breaks and high bytes.
std::string Mixed(std::size_t length, std::uint32_t seed) {
    std::string data = test::RandomBytes(length, seed);
    for (char& ch : data) {
        // Values below 20 become a line break when odd and 0xE9 when even; the others map to 32
        // through 126. So 7 gives a line break, 8 gives 0xE9, and 200 gives 32 + 10 = 42, an
        // asterisk.
        const auto b = static_cast<unsigned char>(ch);
        ch = b < 20 ? static_cast<char>(b % 2 ? '\n' : 0xE9) : static_cast<char>(32 + b % 95);
    }
    return data;
}

// The data is taken by value and returned changed, so the caller keeps its input for comparison;
// the table is the caller's own.
template <class M, bool Chained, Direction D>
std::string Transformed(Table& table, std::uint32_t running, std::string data) {
    EngineCursor cursor{table.data(), 0, running};
    TransformBytes<M, Chained, D>(cursor, reinterpret_cast<unsigned char*>(data.data()),
                                  data.size());
    return data;
}

// The chaining sum wraps at 2^31 - 1 only after some 45 million bytes; start
// just below it so that the wrap happens inside a short run.
TEST(ByteTransform, ChainingSumWrapsAt2To31Minus1LikeTheReference) {
    // This is 2147480647. At the average of about 48 per byte implied above, the remaining 3000
    // are used up after some sixty bytes, leaving most of the run beyond the wrap.
    const std::uint32_t start = 2147483647u - 3000u;
    const std::string text = Mixed(20000, 5);
    {
        Table table = BuiltTable(TextParams);
        const std::string expected =
            test::ReferenceTransform(table, TextParams, true, true, text, start);
        // Decryption has to begin with the table as it was before encryption, hence the copy.
        const Table initial = table;
        const std::string got =
            Transformed<TextMember, true, Direction::Encrypt>(table, start, text);
        EXPECT_TRUE(got == expected) << "text member";
        Table again = initial;
        EXPECT_TRUE((Transformed<TextMember, true, Direction::Decrypt>(again, start, got) == text));
    }
    {
        // The binary member gets evenly random bytes, while the text member gets mixed data with
        // bytes both inside and outside the printable range.
        const std::string binary = test::RandomBytes(20000, 6);
        Table table = BuiltTable(BinaryParams);
        const std::string expected =
            test::ReferenceTransform(table, BinaryParams, true, true, binary, start);
        const Table initial = table;
        const std::string got =
            Transformed<BinaryMember, true, Direction::Encrypt>(table, start, binary);
        EXPECT_TRUE(got == expected) << "binary member";
        Table again = initial;
        EXPECT_TRUE(
            (Transformed<BinaryMember, true, Direction::Decrypt>(again, start, got) == binary));
    }
}

// Cutting the data into pieces at random points gives the same bytes and the
// same cursor as one pass: the cursor carries everything between blocks.
template <class M, bool Chained>
void ExpectSplitInvariance(const std::string& data, std::uint32_t seed) {
    // The parameters must suit the member type; a span of 256 selects the binary ones.
    Table whole = BuiltTable(M::kSpan == 256 ? BinaryParams : TextParams);
    Table pieces = whole;
    EngineCursor a = EngineCursor::Start(whole.data());
    EngineCursor b = EngineCursor::Start(pieces.data());
    std::string once = data, split = data;
    TransformBytes<M, Chained, Direction::Encrypt>(a, reinterpret_cast<unsigned char*>(once.data()),
                                                   once.size());
    std::mt19937 random(seed);
    for (std::size_t k = 0; k < split.size();) {
        // Pieces are 0 to 1199 bytes long, cut to what is left at the end. An empty piece is a
        // deliberate case too: it must change nothing, and the loop simply draws again.
        const std::size_t n = std::min<std::size_t>(split.size() - k, random() % 1200);
        TransformBytes<M, Chained, Direction::Encrypt>(
            b, reinterpret_cast<unsigned char*>(split.data() + k), n);
        k += n;
    }
    EXPECT_TRUE(once == split);
    // Equal output alone could hide a difference that shows only in later data, so the cursor and
    // the table are compared as well.
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.running, b.running);
    EXPECT_EQ(whole, pieces);
}

TEST(ByteTransform, RandomSplitsGiveTheSameAsOnePass) {
    const std::string data = Mixed(50000, 7);
    ExpectSplitInvariance<BinaryMember, false>(data, 1);
    ExpectSplitInvariance<BinaryMember, true>(data, 2);
    ExpectSplitInvariance<TextMember, false>(data, 3);
    ExpectSplitInvariance<TextMember, true>(data, 4);
}

TEST(ByteTransform, EightByteGroupTest) {
    // memcpy reads the eight characters without alignment or aliasing trouble; the argument must
    // have at least eight readable bytes.
    auto word = [](const char* s) {
        std::uint64_t w;
        std::memcpy(&w, s, 8);
        return w;
    };
    EXPECT_TRUE(detail::AllInRange<TextMember>(word(" ~AZaz09")));
    // The literal is split because a hex escape takes in every hex digit that follows, so
    // "\x1fdef" would be read as one escape.
    EXPECT_FALSE(
        detail::AllInRange<TextMember>(word("abc\x1f"
                                            "defg")));
    EXPECT_FALSE(detail::AllInRange<TextMember>(word("abcdefg\x7f")));
    EXPECT_FALSE(
        detail::AllInRange<TextMember>(word("\x80"
                                            "bcdefgh")));
    EXPECT_FALSE(detail::AllInRange<TextMember>(word("abcdefg\xff")));
    // The explicit length of 8 keeps the zero byte and the four letters after it; without it the
    // string would end after "abc".
    EXPECT_FALSE(detail::AllInRange<TextMember>(word(std::string("abc\0efgh", 8).c_str())));
}

}  // namespace
}  // namespace tw
