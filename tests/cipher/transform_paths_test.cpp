// Every way through the byte loop against the rules written out byte by byte:
// each member, mode and direction, by each path this processor runs, over
// many lengths, key schedules, starting cursors, data and block splits.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "cipher/byte_transform.h"
#include "cipher/key_schedule.h"
#include "tests/cipher/engine_reference.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using Table = std::array<std::int32_t, kKeyTableSize>;

enum class Member { Binary, Text, Vavezodav };

struct PathRow {
    const char* name;
    Member member;
    bool chained;
    Direction direction;
    TransformPath path;
};

TransformFunction FunctionOf(const PathRow& row) {
    switch (row.member) {
        case Member::Binary:
            return SelectTransform<BinaryMember>(row.chained, row.direction, row.path);
        case Member::Text:
            return SelectTransform<TextMember>(row.chained, row.direction, row.path);
        case Member::Vavezodav:
            return SelectTransform<VavezodavMember>(row.chained, row.direction, row.path);
    }
    return nullptr;
}

test::ReferenceMember ReferenceFor(Member member) {
    switch (member) {
        case Member::Binary:
            return test::ReferenceOf(BinaryParams);
        case Member::Text:
            return test::ReferenceOf(TextParams);
        case Member::Vavezodav:
            return test::kReferenceVavezodavEngine;
    }
    return {};
}

const EngineParams& ParamsFor(Member member) {
    return member == Member::Binary ? BinaryParams : TextParams;
}

// The largest value an entry takes once a schedule has been built and used.
std::int32_t MaxEntry(Member member) {
    return member == Member::Binary ? 255 : 94;
}

// Kinds of data, chosen so that the text members meet long and short
// stretches of characters they transform, and every byte value turns up.
enum class Data { Random, Printable, Lines, Sparse, Spaces, Runs };

std::string MakeData(Data kind, std::size_t length, std::mt19937& random) {
    std::string d(length, '\0');
    for (char& ch : d) {
        const auto r = static_cast<std::uint32_t>(random());
        switch (kind) {
            case Data::Random:
                ch = static_cast<char>(r & 0xFF);
                break;
            case Data::Printable:
                ch = static_cast<char>(32 + r % 95);
                break;
            case Data::Lines:
                ch = r % 61 == 0 ? '\n' : r % 97 == 0 ? '\t' : static_cast<char>(32 + r % 95);
                break;
            case Data::Sparse:
                // Stretches of one to a few characters between others.
                ch = r % 3 == 0 ? static_cast<char>(33 + r % 94) : static_cast<char>(r % 33);
                break;
            case Data::Spaces:
                ch = r % 5 == 0    ? ' '
                     : r % 41 == 0 ? static_cast<char>(0xC3 + r % 3)
                                   : static_cast<char>(33 + r % 94);
                break;
            case Data::Runs:
                ch = static_cast<char>(32 + r % 95);
                break;
        }
    }
    if (kind == Data::Runs) {
        // Printable text broken by one run of bytes out of range at a time,
        // of every length from 1 to 40, at every place a group can have it.
        for (std::size_t at = random() % 40; at < length;) {
            const std::size_t run = 1 + random() % 40;
            for (std::size_t k = at; k < std::min(length, at + run); ++k) {
                d[k] = static_cast<char>(random() % 2 == 0 ? random() % 32 : 127 + random() % 129);
            }
            at += run + 1 + random() % 60;
        }
    }
    return d;
}

Table BuiltTable(Member member, const std::string& password) {
    KeySchedule ks;
    ks.params = ParamsFor(member);
    RandomGenerator generator;
    BuildKeySchedule(ks, generator, password);
    return test::PlainTable(ks.table);
}

Table RandomTable(Member member, std::mt19937& random) {
    Table t{};
    const auto values = static_cast<std::uint32_t>(MaxEntry(member) + 1);
    for (auto& e : t) e = static_cast<std::int32_t>(random() % values);
    return t;
}

void PrintTo(const PathRow& row, std::ostream* os) {
    *os << row.name;
}

class TransformPaths : public testing::TestWithParam<PathRow> {
  protected:
    void SetUp() override {
        if (!TransformPathAvailable(GetParam().path)) {
            GTEST_SKIP() << "this processor cannot take the path";
        }
        transform_ = FunctionOf(GetParam());
        reference_ = ReferenceFor(GetParam().member);
    }

    // Runs the path over data in the given pieces and the reference over the
    // whole, from the same table and cursor, and compares everything after.
    void ExpectSame(const Table& start, std::uint32_t index, std::uint32_t running,
                    const std::string& data, const std::vector<std::size_t>& pieces,
                    const std::string& what) {
        const PathRow& row = GetParam();
        Table expectedTable = start;
        std::string expected = data;
        test::ReferenceCursor ref{index, running};
        test::ReferenceRun(expectedTable, reference_, row.chained,
                           row.direction == Direction::Encrypt, expected, ref);

        Table table = start;
        std::string got = data;
        EngineCursor cursor{table.data(), index, running};
        std::size_t at = 0;
        for (const std::size_t n : pieces) {
            transform_(cursor, reinterpret_cast<unsigned char*>(got.data() + at), n);
            at += n;
        }
        ASSERT_EQ(at, data.size());
        ASSERT_EQ(got.size(), expected.size());
        std::size_t first = 0;
        while (first < got.size() && got[first] == expected[first]) ++first;
        EXPECT_EQ(first, got.size()) << what << ": first differing byte";
        EXPECT_EQ(table, expectedTable) << what;
        EXPECT_EQ(cursor.index, static_cast<std::uint32_t>(ref.index)) << what;
        EXPECT_EQ(cursor.running, static_cast<std::uint32_t>(ref.running)) << what;
    }

    void ExpectSame(const Table& start, std::uint32_t index, std::uint32_t running,
                    const std::string& data, const std::string& what) {
        ExpectSame(start, index, running, data, {data.size()}, what);
    }

    std::uint32_t StartOf(const Table& t) const { return static_cast<std::uint32_t>(t[501]); }

    TransformFunction transform_ = nullptr;
    test::ReferenceMember reference_{};
};

TEST_P(TransformPaths, EveryLengthUpToTwoTableTurns) {
    std::mt19937 random(11);
    const Table table = BuiltTable(GetParam().member, "every length");
    const Data kinds[] = {Data::Random, Data::Printable, Data::Lines,
                          Data::Sparse, Data::Spaces,    Data::Runs};
    for (std::size_t length = 0; length <= 1100; ++length) {
        const Data kind = kinds[length % 6];
        ExpectSame(table, 0, StartOf(table), MakeData(kind, length, random),
                   "length " + std::to_string(length));
        if (HasFailure()) return;
    }
}

TEST_P(TransformPaths, EveryStartingIndexAndRunningValue) {
    const PathRow& row = GetParam();
    std::mt19937 random(12);
    const Table table = BuiltTable(row.member, "cursor");
    const std::uint32_t top =
        row.chained ? kChainModulus - 1 : (row.member == Member::Binary ? 255 : 94);
    for (std::uint32_t index = 0; index < 502; ++index) {
        const std::uint32_t runnings[] = {0, 1, top,
                                          static_cast<std::uint32_t>(random() % (top + 1))};
        for (const std::uint32_t running : runnings) {
            const std::size_t length = 1 + random() % 700;
            ExpectSame(table, index, running, MakeData(Data::Lines, length, random),
                       "index " + std::to_string(index) + " running " + std::to_string(running));
            if (HasFailure()) return;
        }
    }
}

// A cursor as a run leaves it, at any index: the entry before the index holds
// the running value. Long runs pass many table turns and, in plain mode,
// thousands of running values made ahead.
TEST_P(TransformPaths, EveryStartingIndexOfAUsedCursor) {
    const PathRow& row = GetParam();
    std::mt19937 random(17);
    const Table tables[] = {BuiltTable(row.member, "used cursor"), RandomTable(row.member, random)};
    for (const Table& table : tables) {
        for (std::uint32_t index = 0; index < 502; ++index) {
            const auto running = static_cast<std::uint32_t>(table[(index + 501) % 502]);
            const std::size_t length = index % 16 == 0 ? 4000 + random() % 6000 : random() % 600;
            ExpectSame(table, index, running, MakeData(Data::Lines, length, random),
                       "index " + std::to_string(index));
            if (HasFailure()) return;
        }
    }
}

TEST_P(TransformPaths, ManyKeySchedules) {
    const PathRow& row = GetParam();
    std::mt19937 random(13);
    std::vector<Table> tables;
    for (const char* password : {"a", "password", "\xff\x01 mixed bytes", "0123456789"}) {
        tables.push_back(BuiltTable(row.member, password));
    }
    tables.push_back(BuiltTable(row.member, std::string(600, 'k')));
    for (int k = 0; k < 20; ++k) tables.push_back(RandomTable(row.member, random));
    Table zeros{};
    tables.push_back(zeros);
    Table full{};
    full.fill(MaxEntry(row.member));
    tables.push_back(full);

    const Data kinds[] = {Data::Random, Data::Printable, Data::Lines,
                          Data::Sparse, Data::Spaces,    Data::Runs};
    for (std::size_t t = 0; t < tables.size(); ++t) {
        for (const Data kind : kinds) {
            const std::size_t length = 1000 + random() % 4000;
            ExpectSame(tables[t], 0, StartOf(tables[t]), MakeData(kind, length, random),
                       "table " + std::to_string(t));
            if (HasFailure()) return;
        }
    }
}

// The file engines give the transform one block at a time and the text
// filters one read at a time: any cut gives what one pass gives.
TEST_P(TransformPaths, AnyBlockSplitsGiveOnePass) {
    const PathRow& row = GetParam();
    std::mt19937 random(14);
    const Data kinds[] = {Data::Random, Data::Lines, Data::Sparse, Data::Runs};
    for (int trial = 0; trial < 12; ++trial) {
        const Table table = RandomTable(row.member, random);
        const std::string data = MakeData(kinds[trial % 4], 40000 + random() % 30000, random);
        std::vector<std::size_t> pieces;
        for (std::size_t left = data.size(); left > 0;) {
            // Mostly small pieces, now and then a long one or an empty one.
            std::size_t n = random() % 8 == 0 ? random() % 20000 : random() % 70;
            n = std::min(n, left);
            pieces.push_back(n);
            left -= n;
        }
        ExpectSame(table, static_cast<std::uint32_t>(random() % 502),
                   static_cast<std::uint32_t>(table[501]), data, pieces,
                   "trial " + std::to_string(trial));
        if (HasFailure()) return;
    }
}

// The chaining sum wraps at 2^31 - 1 only after millions of bytes; start just
// below it so that the wrap falls inside a group, at every place in it, and
// exactly at the end of the first group (whose entries are summed here), for
// groups of sixteen and of thirty-two. The loops run groups in batches that
// cannot reach the wrap, as long as the largest entries allow, so the starts
// reach past two batches of the binary member's.
class ChainedTransformPaths : public TransformPaths {};

TEST_P(ChainedTransformPaths, ChainingSumWrapsInsideAGroup) {
    std::mt19937 random(15);
    const Table table = BuiltTable(GetParam().member, "wrap");
    for (std::uint32_t below = 1; below < 17000; below += below < 4200 ? 3 : 17) {
        ExpectSame(table, static_cast<std::uint32_t>(random() % 502), kChainModulus - below,
                   MakeData(Data::Lines, 200 + random() % 200, random),
                   "below " + std::to_string(below));
        if (HasFailure()) return;
    }
    for (std::uint32_t index = 0; index < 502; ++index) {
        for (const std::uint32_t group : {16u, 32u}) {
            std::uint32_t firstGroup = 0;
            for (std::uint32_t j = index; j < std::min(index + group, 502u); ++j) {
                firstGroup += static_cast<std::uint32_t>(table[j]);
            }
            for (const std::uint32_t shortOf : {firstGroup - 1, firstGroup, firstGroup + 1}) {
                if (shortOf == 0 || shortOf > firstGroup + 1) continue;
                ExpectSame(table, index, kChainModulus - shortOf,
                           MakeData(Data::Printable, 2 * group, random),
                           "index " + std::to_string(index) + ", " + std::to_string(shortOf) +
                               " short of the wrap");
                if (HasFailure()) return;
            }
        }
    }
}

// A table that no schedule of the member gives (entries of the other preset)
// still gives what the portable loop gives.
TEST_P(TransformPaths, ForeignTableGivesThePortableBytes) {
    const PathRow& row = GetParam();
    std::mt19937 random(16);
    Table table{};
    for (auto& e : table) e = static_cast<std::int32_t>(random() % 400);
    const std::string data = MakeData(Data::Lines, 3000, random);

    PathRow portable = row;
    portable.path = TransformPath::Portable;
    Table a = table, b = table;
    std::string x = data, y = data;
    EngineCursor ca{a.data(), 0, static_cast<std::uint32_t>(table[501])};
    EngineCursor cb{b.data(), 0, static_cast<std::uint32_t>(table[501])};
    transform_(ca, reinterpret_cast<unsigned char*>(x.data()), x.size());
    FunctionOf(portable)(cb, reinterpret_cast<unsigned char*>(y.data()), y.size());
    EXPECT_TRUE(x == y);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ca.running, cb.running);
    EXPECT_EQ(ca.index, cb.index);

    // One entry out of the member's range, wherever the table is read from,
    // is enough.
    const Table built = BuiltTable(row.member, "one entry out");
    for (const std::uint32_t index : {0u, 17u, 490u}) {
        for (const std::size_t at : {0u, 31u, 32u, 255u, 470u, 500u, 501u}) {
            for (const std::int32_t wrong : {MaxEntry(row.member) + 1, 256, -1}) {
                Table one = built;
                one[at] = wrong;
                Table c = one, d = one;
                std::string u = data, v = data;
                const auto running = static_cast<std::uint32_t>(one[(index + 501) % 502]);
                EngineCursor cc{c.data(), index, running};
                EngineCursor cd{d.data(), index, running};
                transform_(cc, reinterpret_cast<unsigned char*>(u.data()), u.size());
                FunctionOf(portable)(cd, reinterpret_cast<unsigned char*>(v.data()), v.size());
                EXPECT_TRUE(u == v) << "entry " << at << " = " << wrong << ", index " << index;
                EXPECT_EQ(c, d);
                if (HasFailure()) return;
            }
        }
    }
}

std::vector<PathRow> AllRows(bool chainedOnly = false) {
    std::vector<PathRow> rows;
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const char* path : {"Portable", "Avx2"}) {
            for (const char* member : {"Binary", "Text", "Vavezodav"}) {
                for (const char* mode : {"Plain", "Chained"}) {
                    for (const char* direction : {"Encrypt", "Decrypt"}) {
                        n.push_back(std::string(path) + member + mode + direction);
                    }
                }
            }
        }
        return n;
    }();
    std::size_t k = 0;
    for (const TransformPath path : {TransformPath::Portable, TransformPath::Avx2}) {
        for (const Member member : {Member::Binary, Member::Text, Member::Vavezodav}) {
            for (const bool chained : {false, true}) {
                for (const Direction direction : {Direction::Encrypt, Direction::Decrypt}) {
                    const char* name = names[k++].c_str();
                    if (chained || !chainedOnly)
                        rows.push_back({name, member, chained, direction, path});
                }
            }
        }
    }
    return rows;
}

std::string RowName(const testing::TestParamInfo<PathRow>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Paths, TransformPaths, testing::ValuesIn(AllRows()), RowName);
INSTANTIATE_TEST_SUITE_P(Paths, ChainedTransformPaths, testing::ValuesIn(AllRows(true)), RowName);

}  // namespace
}  // namespace tw
