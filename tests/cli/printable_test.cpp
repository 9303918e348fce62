/*
 * Checks that text on its way to a terminal carries no control bytes with it. A table feeds
 * strings straight to Printable and compares the results byte for byte; a fixture test then runs
 * whole commands on a file whose name holds an escape sequence and looks at both output streams.
 */
#include "cli/printable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/cli_fixture.h"

namespace tw::cli::test {
namespace {

struct PrintableRow {
    const char* name;
    std::string text;
    std::string printed;
};

class PrintableName : public ::testing::TestWithParam<PrintableRow> {};

TEST_P(PrintableName, EscapesWhatCouldDriveTheTerminal) {
    EXPECT_EQ(Printable(GetParam().text), GetParam().printed);
}

// An escaped byte becomes a backslash, an x and two lowercase hex digits. A real backslash is
// doubled, which keeps a name that spells out \x1b distinct from one that holds ESC. The literals
// before 2J are split because a hex escape takes in the hex digits after it and would swallow the
// 2.
INSTANTIATE_TEST_SUITE_P(
    Names, PrintableName,
    ::testing::Values(PrintableRow{"Plain", "notes.txt", "notes.txt"},
                      PrintableRow{"Utf8StaysAsItIs", "r\xc3\xa9sum\xc3\xa9 \xe2\x82\xac.txt",
                                   "r\xc3\xa9sum\xc3\xa9 \xe2\x82\xac.txt"},
                      PrintableRow{"EscapeSequence", "a\x1b[2Jb", "a\\x1b[2Jb"},
                      PrintableRow{"LineBreaksAndTab", "a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
                      PrintableRow{"Delete", "a\x7f", "a\\x7f"},
                      PrintableRow{"BackslashDoubled", "a\\x1b", "a\\\\x1b"},
                      // U+009B is a one-character CSI to some terminals.
                      PrintableRow{"C1InUtf8",
                                   "a\xc2\x9b"
                                   "2J",
                                   "a\\xc2\\x9b2J"},
                      PrintableRow{"RawC1Byte",
                                   "a\x9b"
                                   "2J",
                                   "a\\x9b2J"},
                      PrintableRow{"Overlong", "\xc0\xaf", "\\xc0\\xaf"},
                      PrintableRow{"CutSequence", "ab\xe2\x82", "ab\\xe2\\x82"}),
    RowName());

TEST_F(CliTest, FileNamesAreEscapedInWhatTheCommandsPrint) {
    const std::string password = dir.Write("pw", "pw\n");
    const std::string path = dir.Write("a\x1b]0;owned\x07.txt", "data");
    const CliRun run = Run({"encrypt", "--password-file", password, path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, ::testing::HasSubstr("a\\x1b]0;owned\\x07.txt: encrypted as"));
    EXPECT_THAT(run.out, ::testing::Not(::testing::HasSubstr("\x1b")));

    // This path was never written, so info has to name it in an error, on the other stream.
    const CliRun info = Run({"info", path + ".missing"});
    EXPECT_THAT(info.err, ::testing::HasSubstr("a\\x1b]0;owned\\x07.txt.missing"));
    EXPECT_THAT(info.err, ::testing::Not(::testing::HasSubstr("\x1b")));
}

}  // namespace
}  // namespace tw::cli::test
