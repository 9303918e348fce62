/*
 * Checks the figures of an about box from raw numbers to displayed strings: byte counts become
 * rounded, grouped kilobyte texts, and meminfo text becomes a total and a percentage in use. Table
 * rows feed the pure formatting and parsing functions, one test reads the running system, and the
 * last passes a counting reader and a fake factory to HelpAbout to see what each opening shows.
 */
#include "ui/about_box.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/fake_options_window.h"
#include "tests/support/row_name.h"

namespace tw {
namespace {

using ::testing::ElementsAre;

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the row types. The constraint limits it to types with a name member, and a failing row is then
// reported by that name.
template <class Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

struct KilobyteRow {
    const char* name;
    std::uint64_t bytes;
    const char* separator;
    const char* expected;
};

class Kilobytes : public ::testing::TestWithParam<KilobyteRow> {};

TEST_P(Kilobytes, AreRoundedAndGroupedByThrees) {
    EXPECT_EQ(FormatKilobytes(GetParam().bytes, GetParam().separator), GetParam().expected);
}

// Rounding is to the nearest kilobyte: 1536 / 1024 = 1.5 gives 2, while 1535 falls just short and
// gives 1. The last row's separator is one character of three UTF-8 bytes. Its expected text is
// split into two literals because a hex escape takes every hex digit that follows, so "\xaf234"
// would be read as one escape.
INSTANTIATE_TEST_SUITE_P(
    Figures, Kilobytes,
    ::testing::Values(KilobyteRow{"Zero", 0, ",", "0 KB"},
                      KilobyteRow{"HalfRoundsUp", 1536, ",", "2 KB"},
                      KilobyteRow{"BelowHalfRoundsDown", 1535, ",", "1 KB"},
                      KilobyteRow{"ThreeDigits", 999 * 1024, ",", "999 KB"},
                      KilobyteRow{"FourDigits", 1000 * 1024, ",", "1,000 KB"},
                      KilobyteRow{"EightDigits", 16309524ull * 1024, ",", "16,309,524 KB"},
                      KilobyteRow{"LocaleSeparator", 1234567ull * 1024, ".", "1.234.567 KB"},
                      KilobyteRow{"WideSeparator", 1234ull * 1024, "\xe2\x80\xaf",
                                  "1\xe2\x80\xaf"
                                  "234 KB"}),
    test::RowName{});

struct MemInfoRow {
    const char* name;
    const char* text;
    std::uint64_t totalBytes;
    int load;
};

class MemInfo : public ::testing::TestWithParam<MemInfoRow> {};

TEST_P(MemInfo, GivesTheTotalAndTheShareInUse) {
    const MemoryStatus status = ParseMemInfo(GetParam().text);
    EXPECT_EQ(status.totalPhysBytes, GetParam().totalBytes);
    EXPECT_EQ(status.memoryLoad, GetParam().load);
}

// The load is the share not available: (16000000 - 12000000) / 16000000 = 25 %. Without
// MemAvailable, free, buffers and cached are added up: 100 + 50 + 150 = 300 of 1000, leaving 70 %.
// Two thirds in use rounds up to 67. With no total, both figures are 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, MemInfo,
    ::testing::Values(
        MemInfoRow{"Available",
                   "MemTotal:       16000000 kB\nMemFree:         1000000 kB\n"
                   "MemAvailable:   12000000 kB\nBuffers:          100000 kB\n",
                   16000000ull * 1024, 25},
        // Kernels before 3.14 do not tell what is available.
        MemInfoRow{"OldKernel",
                   "MemTotal:  1000 kB\nMemFree:  100 kB\nBuffers:  50 kB\nCached:  150 kB\n",
                   1000 * 1024, 70},
        MemInfoRow{"Rounded", "MemTotal: 3 kB\nMemAvailable: 1 kB\n", 3 * 1024, 67},
        MemInfoRow{"NoTotal", "MemFree: 100 kB\n", 0, 0},
        MemInfoRow{"SimilarNameIsNotTheTotal", "MemTotalX: 5 kB\n", 0, 0}),
    test::RowName{});

TEST(MemoryLoad, IsTheNumberASpaceAndAPercentSign) {
    EXPECT_EQ(FormatMemoryLoad(0), "0 %");
    EXPECT_EQ(FormatMemoryLoad(42), "42 %");
    EXPECT_EQ(FormatMemoryLoad(100), "100 %");
}

TEST(MemoryStatus, ThisSystemHasSomeMemory) {
    const MemoryStatus status = ReadMemoryStatus();
    EXPECT_GT(status.totalPhysBytes, 0u);
    EXPECT_GE(status.memoryLoad, 0);
    EXPECT_LE(status.memoryLoad, 100);
    EXPECT_EQ(ReadMemoryStatus("/nonexistent/meminfo").totalPhysBytes, 0u);
}

TEST(HelpAbout, BuildsANewBoxWithFreshFiguresAtEachOpening) {
    test::FakeAboutBoxFactory factory;
    int reads = 0;
    // Each call gives different figures, so a reused box or a remembered status would show up in
    // the second opening. The first read is 1024 * 1024 bytes, shown as 1,024 KB.
    const MemoryStatusReader read = [&] {
        ++reads;
        return MemoryStatus{static_cast<std::uint64_t>(reads) * 1024 * 1024, 10 * reads};
    };
    HelpAbout(factory, read, ",");
    HelpAbout(factory, read, ",");
    EXPECT_EQ(factory.created, 2);
    EXPECT_EQ(factory.alive, 0);  // each box is gone once it closed
    ASSERT_EQ(factory.shown.size(), 2u);
    EXPECT_EQ(factory.shown[0].physMem, "1,024 KB");
    EXPECT_EQ(factory.shown[0].freeRes, "10 %");
    EXPECT_EQ(factory.shown[1].physMem, "2,048 KB");
    EXPECT_EQ(factory.shown[1].freeRes, "20 %");
}

}  // namespace
}  // namespace tw
