/*
 * Checks the two readings of the command line. AnswerHelpOrVersion comes first: it writes the help
 * or version text and returns an exit status, or returns nothing so that the window starts.
 * ReadStartArguments then splits the arguments into file paths and the first option it does not
 * know, which UnknownOptionMessage puts into words.
 */
#include "ui/start_arguments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include "tests/support/row_name.h"

namespace tw {
namespace {

using testing::ElementsAreArray;
using testing::HasSubstr;

struct AnswerCase {
    const char* name;
    std::vector<std::string> args;
    const char* output;  // what starts the output; nullptr: not answered, the window starts
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class AnswerHelpOrVersionTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerHelpOrVersionTest, AnswersOnlyOurRequestsBeforeTheEndOfOptions) {
    std::ostringstream out;
    const std::optional<int> status = AnswerHelpOrVersion(GetParam().args, out);
    // A request that is not answered must leave the output untouched as well as the status empty.
    if (!GetParam().output) {
        EXPECT_FALSE(status.has_value());
        EXPECT_EQ(out.str(), "");
        return;
    }
    // Stops here on an empty status, since reading it on the next line would be undefined.
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    // rfind from position 0 can match only at the start, so this compares the beginning of the
    // output and ignores the rest.
    EXPECT_EQ(out.str().rfind(GetParam().output, 0), 0u) << out.str();
}

// A toolkit option is passed over here, and after "--" even --version is a file name.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerHelpOrVersionTest,
    testing::Values(AnswerCase{"Version", {"--version"}, "tarnwheel " TARNWHEEL_VERSION "\n"},
                    AnswerCase{"HelpAfterAFile", {"notes.txt", "--help"}, "Usage: tarnwheel "},
                    AnswerCase{"ShortHelp", {"-h"}, "Usage: tarnwheel "},
                    AnswerCase{"FirstRequestWins", {"--version", "--help"}, "tarnwheel "},
                    AnswerCase{"FileNamedLikeAnOption", {"--", "--version"}, nullptr},
                    AnswerCase{"ToolkitOptions", {"-platform", "offscreen", "a.txt"}, nullptr},
                    AnswerCase{"Nothing", {}, nullptr}),
    test::RowName{});

// An empty unknown means that each option was understood.
struct ReadCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> paths;
    const char* unknown;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadStartArgumentsTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadStartArgumentsTest, SplitsPathsFromUnknownOptions) {
    const StartArguments got = ReadStartArguments(GetParam().args);
    EXPECT_THAT(got.paths, ElementsAreArray(GetParam().paths));
    EXPECT_EQ(got.unknownOption, GetParam().unknown);
}

// Only the first "--" is dropped; a second one after it is a path. With two unknown options the
// first is reported, and paths found before it are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStartArgumentsTest,
    testing::Values(
        ReadCase{"Paths", {"a.txt", "/tmp/b", "folder/"}, {"a.txt", "/tmp/b", "folder/"}, ""},
        ReadCase{"LoneDashIsAName", {"-"}, {"-"}, ""},
        ReadCase{
            "AfterTheEndOfOptions", {"--", "--chain", "--", "-x"}, {"--chain", "--", "-x"}, ""},
        ReadCase{"UnknownOption", {"a", "--bogus", "-q"}, {"a"}, "--bogus"},
        ReadCase{"None", {}, {}, ""}),
    test::RowName{});

TEST(UnknownOptionMessageTest, NamesTheOptionAndWhereHelpIs) {
    EXPECT_EQ(UnknownOptionMessage("--bogus"),
              "tarnwheel: unknown option \"--bogus\" (try tarnwheel --help)");
}

}  // namespace
}  // namespace tw
