/*
 * Pins down the progress line at two levels. The formatting functions are called directly with
 * tables of states, byte counts and durations. Then whole commands run with a pretend terminal and
 * a clock that moves only when it is read, so elapsed time does not depend on the machine. Those
 * tests read the raw bytes of standard error, where a drawing is a carriage return, the text and
 * an erase to the end of the line, and a removal is the same without the text.
 */
#include "cli/progress_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "cli_fixture.h"

namespace tw::cli::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// ---- The line's text -------------------------------------------------------

struct LineRow {
    const char* name;
    ProgressState state;
    int columns;
    std::string line;
};

class ProgressText : public ::testing::TestWithParam<LineRow> {};

TEST_P(ProgressText, FitsTheTerminal) {
    const LineRow& row = GetParam();
    const std::string line = FormatProgressLine(row.state, row.columns);
    EXPECT_EQ(line, row.line);
    std::size_t characters = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top bits and are
    // passed over, so a two-byte letter adds 1.
    for (const char c : line) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // Strictly less, so the last column stays free. LongPathKeepsItsEnd shows the limit: at 60
    // columns the name is cut to 17 characters and the line comes to 59.
    EXPECT_LT(characters, static_cast<std::size_t>(row.columns)) << "the terminal would wrap it";
    EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos);
}

// Sixty-four bits wide because 4000 * kMiB is 4194304000, more than a 32-bit int holds.
constexpr std::int64_t kMiB = 1 << 20;

// Time left is the remaining bytes over the speed so far: PlaceAmongTheFiles has 27 MiB to go at 2
// MiB/s, and its 13.5 s show as 0:14. With nothing done there is no speed to divide by, hence the
// dashes. When room runs short the name loses its front, and at 30 columns both the name and the
// time left are gone.
INSTANTIATE_TEST_SUITE_P(
    Lines, ProgressText,
    ::testing::Values(
        // 1 MiB in 2 s: 512 KiB/s, the 3 MiB left take 6 s.
        LineRow{"OneFile",
                {"notes.txt", 1, 1, kMiB, 4 * kMiB, 2000},
                80,
                "notes.txt  1.0 MiB of 4.0 MiB  512.0 KiB/s  0:06 left"},
        LineRow{"PlaceAmongTheFiles",
                {"b.bin", 2, 5, 3 * kMiB, 30 * kMiB, 1500},
                80,
                "[2/5] b.bin  3.0 MiB of 30.0 MiB  2.0 MiB/s  0:14 left"},
        LineRow{
            "NothingDoneYet", {"a", 1, 1, 0, 100, 1200}, 80, "a  0 B of 100 B  0 B/s  --:-- left"},
        LineRow{"HoursLeft",
                {"a", 1, 1, kMiB, 4000 * kMiB, 1000},
                80,
                "a  1.0 MiB of 3.9 GiB  1.0 MiB/s  1:06:39 left"},
        LineRow{"LongPathKeepsItsEnd",
                {"/home/someone/documents/2024/reports/final.pdf", 1, 1, kMiB, 2 * kMiB, 1000},
                60,
                "...orts/final.pdf  1.0 MiB of 2.0 MiB  1.0 MiB/s  0:01 left"},
        LineRow{"NoRoomForAName",
                {"final.pdf", 1, 1, kMiB, 2 * kMiB, 1000},
                30,
                "1.0 MiB of 2.0 MiB  1.0 MiB/s"},
        LineRow{"ControlCharactersCannotMoveTheCursor",
                {"a\rb\x1b[2Jc\n", 1, 1, 0, 0, 1000},
                80,
                "a?b?[2Jc?  0 B of 0 B  0 B/s  --:-- left"},
        LineRow{"ACharacterIsNeverCut",
                {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc.txt", 1,
                 1, 0, 0, 1000},
                43,
                "...\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc.txt  0 B of 0 B  0 B/s  --:-- left"}),
    RowName());

// Serves two suites: value is a number of bytes for ByteCounts and of seconds for Durations.
struct UnitRow {
    const char* name;
    std::int64_t value;
    const char* text;
};

class ByteCounts : public ::testing::TestWithParam<UnitRow> {};
TEST_P(ByteCounts, ReadAsAPersonWould) {
    EXPECT_EQ(FormatBytes(GetParam().value), GetParam().text);
}
// One byte under a mebibyte is 1023.999 KiB, which would round to 1024.0 at one decimal; that row
// wants the next unit instead.
INSTANTIATE_TEST_SUITE_P(
    Units, ByteCounts,
    ::testing::Values(UnitRow{"Zero", 0, "0 B"}, UnitRow{"JustBelowAKibibyte", 1023, "1023 B"},
                      UnitRow{"OneKibibyte", 1024, "1.0 KiB"}, UnitRow{"AndAHalf", 1536, "1.5 KiB"},
                      UnitRow{"NeverOneThousandTwentyFour", kMiB - 1, "1.0 MiB"},
                      UnitRow{"Gibibytes", 5LL << 30, "5.0 GiB"}),
    RowName());

class Durations : public ::testing::TestWithParam<UnitRow> {};
TEST_P(Durations, ReadAsAClock) {
    EXPECT_EQ(FormatDuration(GetParam().value), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(Seconds, Durations,
                         ::testing::Values(UnitRow{"Nothing", 0, "0:00"},
                                           UnitRow{"Seconds", 59, "0:59"},
                                           UnitRow{"Minutes", 61, "1:01"},
                                           UnitRow{"AnHour", 3600, "1:00:00"},
                                           UnitRow{"HoursMinutesSeconds", 3723, "1:02:03"}),
                         RowName());

// ---- When the line is drawn ------------------------------------------------

struct DrawRow {
    const char* name;
    bool errIsTerminal;
    std::vector<std::string> options;
    std::int64_t msPerLook;  // how far the clock moves each time it is read
    bool drawn;
};

class ProgressDrawing : public CliTest, public ::testing::WithParamInterface<DrawRow> {};

TEST_P(ProgressDrawing, OnlyOnATerminalForWorkThatTakesAWhile) {
    const DrawRow& row = GetParam();
    errIsTerminal = row.errIsTerminal;
    std::int64_t now = 0;
    // The lambda refers to locals of this test, so the command must run while they are in scope. A
    // step of 0 makes time stand still, which is how a row plays work too quick to be shown.
    steadyMs = [&now, &row] { return now += row.msPerLook; };
    // Several blocks each, so that the engines report as they go.
    const std::string a = dir.Write("a.bin", tw::test::RandomBytes(100000, 1));
    const std::string b = dir.Write("b.bin", tw::test::RandomBytes(100000, 2));

    std::vector<std::string> args = {"encrypt", "--password-file", PasswordFile("pw")};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.insert(args.end(), {a, b});
    const CliRun run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;

    // Standard output is what it always is, whatever the terminal shows.
    const bool quiet = !row.options.empty() && row.options[0] == "-q";
    EXPECT_EQ(run.out,
              quiet ? "" : a + ": encrypted as " + a + "\n" + b + ": encrypted as " + b + "\n");
    if (!row.drawn) {
        EXPECT_EQ(run.err, "");
        return;
    }
    // Nothing but lines drawn over and taken away again, the last one taken.
    ASSERT_THAT(run.err, testing::StartsWith("\r"));
    // Each round starts with at on a carriage return, which the assertion above secures for the
    // first. When no further one is found, min turns npos into the size, so the last piece runs to
    // the end and the loop stops.
    for (std::size_t at = 0; at < run.err.size();) {
        const std::size_t next = std::min(run.err.find('\r', at + 1), run.err.size());
        const std::string drawn = run.err.substr(at + 1, next - at - 1);
        if (drawn != "\x1b[K") {
            // 195.3 KiB is 200000 / 1024: the total covers both files, not just the 100000 bytes
            // of the one being worked on.
            EXPECT_THAT(drawn, testing::MatchesRegex("\\[[12]/2\\] .* of 195\\.3 KiB  .*/s  .* left"
                                                     "\x1b\\[K"));
            EXPECT_EQ(drawn.find('\n'), std::string::npos);
        }
        at = next;
    }
    EXPECT_THAT(run.err, HasSubstr("/b.bin  "));
    EXPECT_THAT(run.err, testing::EndsWith("left\x1b[K\r\x1b[K"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressDrawing,
                         ::testing::Values(DrawRow{"SlowWorkOnATerminal", true, {}, 300, true},
                                           DrawRow{"QuickWorkShowsNothing", true, {}, 0, false},
                                           DrawRow{"NotATerminal", false, {}, 300, false},
                                           DrawRow{"Quiet", true, {"-q"}, 300, false}),
                         RowName());

// a.txt is encrypted under a different password from the one decrypt gets, so its refusal has to
// be printed while a progress line is showing. The large clock step brings that line up even for
// such tiny files.
TEST_F(CliTest, TheProgressLineGoesBeforeAnyOtherLineOnTheTerminal) {
    errIsTerminal = true;
    std::int64_t now = 0;
    steadyMs = [&now] { return now += 600; };
    const std::string right = PasswordFile("right", "right");
    const std::string a = dir.Write("a.txt", "first");
    ASSERT_EQ(Run({"encrypt", "--password-file", PasswordFile("wrong", "wrong"), a}).status, 0);
    const std::string b = dir.Write("b.txt", "second");

    const CliRun run = Run({"decrypt", "--password-file", right, a, b});
    EXPECT_EQ(run.status, 1);
    // The core's message starts on a clean line: the progress was taken away.
    const std::string message = a + " was skipped. You have provided an incorrect password";
    const std::size_t at = run.err.find(message);
    // Has to be fatal: with npos the substr calls below would take the whole output.
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_THAT(run.err.substr(0, at), testing::EndsWith("\r\x1b[K"));
    EXPECT_THAT(run.err.substr(0, at), Not(HasSubstr("\n")));
}

}  // namespace
}  // namespace tw::cli::test
