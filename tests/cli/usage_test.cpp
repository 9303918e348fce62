/*
 * Checks how the command line refuses bad arguments, answers help and version requests, and parses
 * options. The first tests go through Run of the CliTest fixture, which yields a status, the
 * output and the error text, while the fixture's terminal records the password prompts. A table of
 * bad command lines feeds one parameterised test; the help tests loop over AllCommands(), so they
 * follow the registry. The OptionParser tests need no fixture: they declare options with callbacks
 * on a local parser, then look at what Parse returns, what the callbacks changed and what
 * OptionsHelp prints.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/admin_gate.h"
#include "cli/command_registry.h"
#include "cli/option_parser.h"
#include "cli_fixture.h"

namespace tw::cli::test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// One command line that must be refused. The message is a fragment that may stand anywhere in the
// error text, so a row can leave out wording around it.
struct UsageRow {
    const char* name;
    std::vector<std::string> args;  // FILE and PWFILE stand for a real file and password file
    const char* message;
};

class UsageError : public CliTest, public ::testing::WithParamInterface<UsageRow> {};

TEST_P(UsageError, ExitsTwoWithAMessageAndTouchesNothing) {
    const std::string path = dir.Write("a.txt", "untouched");
    const std::string password = PasswordFile("pw");
    std::vector<std::string> args = GetParam().args;
    // Only an argument that is exactly FILE or PWFILE is replaced. A row written as
    // --password-file=PWFILE would keep the literal word, so the rows give the option and its
    // value as separate arguments.
    for (std::string& arg : args) {
        if (arg == "FILE") arg = path;
        if (arg == "PWFILE") arg = password;
    }
    // Answers are supplied although no row may use them: the check on prompts below fails as soon
    // as a password is asked for.
    terminal.answers = {"pw", "pw"};

    const CliRun run = Run(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // These three checks pin the start, the reason and the end of the error text. Because the
    // ending includes the newline, nothing may follow the hint about --help.
    EXPECT_THAT(run.err, StartsWith("tarnwheel-cli"));
    EXPECT_THAT(run.err, HasSubstr(GetParam().message));
    EXPECT_THAT(run.err, EndsWith(" --help'.\n"));
    EXPECT_TRUE(terminal.prompts.empty()) << "asked for a password before refusing";
    EXPECT_EQ(tw::test::ReadAll(path), "untouched");
}

// Some rows depend on their surroundings: descriptor 987 must not be open in the test process and
// TW_TEST_NO_SUCH_VARIABLE must not be set. MissingKeyFile names no password source, so together
// with the prompt check it demands that the key file is looked at before a password is asked for.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageError,
    ::testing::Values(
        UsageRow{"NoCommand", {}, "no command given"},
        UsageRow{"UnknownCommand", {"scramble", "FILE"}, "unknown command \"scramble\""},
        UsageRow{"UnknownOption", {"encrypt", "--fast", "FILE"}, "unknown option \"--fast\""},
        UsageRow{"NoPasswordOnTheCommandLine",
                 {"encrypt", "--password", "secret", "FILE"},
                 "unknown option \"--password\""},
        UsageRow{"UnknownEngine",
                 {"encrypt", "--engine", "rot13", "FILE"},
                 "unknown engine \"rot13\" (choose text, binary, vavezodav)"},
        UsageRow{
            "MissingValue", {"encrypt", "FILE", "--key-file"}, "option --key-file needs a value"},
        UsageRow{
            "FlagWithValue", {"encrypt", "--chain=yes", "FILE"}, "option --chain takes no value"},
        UsageRow{"DecryptHasNoEngine",
                 {"decrypt", "--engine", "text", "FILE"},
                 "unknown option \"--engine\""},
        UsageRow{"InfoHasNoOptions", {"info", "--chain", "FILE"}, "unknown option \"--chain\""},
        UsageRow{"NoFileToEncrypt", {"encrypt", "--password-file", "PWFILE"}, "no file given"},
        UsageRow{"NoFileToDecrypt", {"decrypt"}, "no file given"},
        UsageRow{"NoFileForInfo", {"info"}, "no file given"},
        UsageRow{"BothPasswordOptions",
                 {"encrypt", "--password-file", "PWFILE", "--password-fd", "0", "FILE"},
                 "give only one of --password-file, --password-fd and --password-env"},
        UsageRow{"ChainAndNoChain",
                 {"encrypt", "--chain", "--no-chain", "FILE"},
                 "options --chain and --no-chain contradict each other: give one, not both"},
        UsageRow{"ChecksumBothWays",
                 {"encrypt-text", "--no-checksum", "--checksum"},
                 "options --no-checksum and --checksum contradict each other"},
        UsageRow{"NamesBothWays",
                 {"encrypt", "--preserve-names", "FILE", "--scramble-names"},
                 "options --preserve-names and --scramble-names contradict each other"},
        UsageRow{"EngineTwice",
                 {"encrypt", "--engine", "text", "--engine=binary", "FILE"},
                 "option --engine given twice, as \"text\" and as \"binary\""},
        UsageRow{
            "BadDescriptor", {"decrypt", "--password-fd", "3x", "FILE"}, "not a file descriptor"},
        UsageRow{"ClosedDescriptor", {"decrypt", "--password-fd", "987", "FILE"}, "descriptor 987"},
        UsageRow{"MissingPasswordFile",
                 {"decrypt", "--password-file", "/nonexistent/pw", "FILE"},
                 "password file \"/nonexistent/pw\""},
        UsageRow{"MissingKeyFile",
                 {"encrypt", "--key-file", "/nonexistent/key", "FILE"},
                 "key file \"/nonexistent/key\""},
        UsageRow{"FilterTakesNoFile",
                 {"encrypt-text", "--password-file", "PWFILE", "FILE"},
                 "a filter takes no file; give the text on standard input"},
        UsageRow{"NoFileToDestroy", {"destroy", "--yes"}, "no file given"},
        UsageRow{"UnknownShortOptionAmongOthers",
                 {"encrypt", "-rx", "FILE"},
                 "unknown option \"-x\" in \"-rx\""},
        UsageRow{"InfoSaysWhatItSays", {"info", "-q", "FILE"}, "unknown option \"-q\""},
        UsageRow{"PasswordVariableNotSet",
                 {"decrypt", "--password-env", "TW_TEST_NO_SUCH_VARIABLE", "FILE"},
                 "environment variable TW_TEST_NO_SUCH_VARIABLE is not set"},
        UsageRow{"PasswordVariableName",
                 {"decrypt", "--password-env", "A=B", "FILE"},
                 "\"A=B\" is not a variable name"},
        UsageRow{"PasswordVariableAndFile",
                 {"encrypt", "--password-env", "HOME", "--password-file", "PWFILE", "FILE"},
                 "give only one of --password-file, --password-fd and --password-env"},
        UsageRow{"MacTakesNoKeyFile",
                 {"mac", "--key-file", "FILE"},
                 "a key file plays no part in a MAC"},
        UsageRow{"VerifyTakesNoKeyFile",
                 {"verify", "--key-file", "FILE"},
                 "a key file plays no part in a MAC"}),
    RowName());

TEST_F(CliTest, OverallHelpListsEveryRegisteredCommand) {
    const CliRun run = Run({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(run.out, StartsWith("Usage: tarnwheel-cli COMMAND"));
    for (const auto& command : AllCommands()) {
        // The spaces on both sides make the match cover the whole name: a line for encrypt-text
        // does not satisfy the search for encrypt.
        EXPECT_THAT(run.out, HasSubstr("  " + std::string(command->Name()) + "  "));
    }
}

TEST_F(CliTest, EveryCommandHasItsHelpEvenAmongOtherArguments) {
    for (const auto& command : AllCommands()) {
        const std::string name(command->Name());
        // --bogus comes before --help and would be refused by itself, so this shows that a help
        // request wins over errors in other arguments. FILE is just a word here; no path is put in
        // its place.
        const CliRun run = Run({name, "--bogus", "--help", "FILE"});
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.out, command->Help() + "\n" + kAdminGateHelp) << name;
        EXPECT_THAT(run.out, StartsWith("Usage: tarnwheel-cli " + name + " ")) << name;
    }
    EXPECT_TRUE(terminal.prompts.empty());
}

TEST_F(CliTest, VersionIsTheProgramsVersion) {
    const CliRun run = Run({"--version"});
    EXPECT_EQ(run.status, 0);
    // The number is written out, so a change of the program's version has to be made here too.
    EXPECT_EQ(run.out, "tarnwheel-cli 1.51\n");
}

TEST(OptionParser, DoubleDashEndsOptionsAndValuesComeEitherWay) {
    std::vector<std::string> keys;
    bool chain = false;
    OptionParser parser;
    parser.AddFlag("--chain", "chain", [&] { chain = true; });
    // A value callback returns an error text, or an empty optional to accept the value.
    parser.AddValue("--key-file", "K", "key file", [&](const std::string& value) {
        keys.push_back(value);
        return std::optional<std::string>();
    });
    parser.AddValue("--password-file", "F", "password file", [&](const std::string& value) {
        keys.push_back(value);
        return std::optional<std::string>();
    });

    // The lone dash is an operand, not an option. --password-file=k=2 is split at its first equals
    // sign, giving the value k=2. The double dash itself is dropped, and after it --chain is an
    // operand that sets nothing and the undeclared --x is no error.
    const auto result =
        parser.Parse({"a", "--key-file", "k1", "-", "--password-file=k=2", "--", "--chain", "--x"});
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_THAT(result.operands, ElementsAre("a", "-", "--chain", "--x"));
    EXPECT_THAT(keys, ElementsAre("k1", "k=2"));
    EXPECT_FALSE(chain);
    // The search for --help stops at the double dash as well, so a file of that name can still be
    // given.
    EXPECT_FALSE(AsksForHelp({"a", "--", "--help"}));
}

// The help's option lines are made from the declarations: what is declared
// is listed, in order, and an unlisted option is understood but not offered.
TEST(OptionParser, ShortNamesStandBesideTheLongOnesAndGoTogether) {
    int recursive = 0, quiet = 0;
    OptionParser parser;
    parser.AddFlag("--recursive", "into folders", [&] { ++recursive; });
    // The call names no long option: the short name goes to the flag declared just before it, so
    // the order of these calls matters.
    parser.AddShortName("-r");
    parser.AddFlag("--quiet", "say less", [&] { ++quiet; });
    parser.AddShortName("-q");
    parser.AddValue("--key-file", "K", "key file",
                    [](const std::string&) { return std::optional<std::string>(); });

    // The first -r and the r in -qr make recursive 2; the q in -qr and --quiet make quiet 2. The
    // last two arguments follow the double dash and are not counted.
    const auto result = parser.Parse({"-r", "a", "-qr", "--quiet", "--", "-r", "-q"});
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(recursive, 2);
    EXPECT_EQ(quiet, 2);
    EXPECT_THAT(result.operands, ElementsAre("a", "-r", "-q"));
    EXPECT_EQ(parser.OptionsHelp(),
              "  -r, --recursive     into folders\n"
              "  -q, --quiet         say less\n"
              "  --key-file K        key file\n");
    // A short name is a flag's; a value-taking option has none to go with.
    EXPECT_EQ(parser.Parse({"-rk"}).error, "unknown option \"-k\" in \"-rk\"");
    // An equals sign after a short name starts a value; it is not read as one more letter of the
    // group.
    EXPECT_EQ(parser.Parse({"-r=1"}).error, "option -r takes no value");
}

TEST(OptionParser, HelpListsTheDeclaredOptions) {
    OptionParser parser;
    parser.AddValue("--engine", "E", "one engine\nor another",
                    [](const std::string&) { return std::optional<std::string>(); });
    parser.AddFlag("--chain", "chain, or not", [] {});
    // A contrary flag brings no description, since it shares the help line of the flag declared
    // before it.
    parser.AddContraryFlag("--no-chain", [] {});
    parser.AddFlag("--scramble-names", "scramble", [] {});
    parser.AddContraryFlag("--preserve-names", [] {});
    // The callback refuses whatever value it gets, so the user reads a reason where an undeclared
    // option would only be called unknown.
    parser.AddUnlisted("--key-file", [](const std::string&) {
        return std::optional<std::string>("no key file here");
    });

    // Descriptions start after 22 characters, and their further lines are indented to match.
    // "--chain, --no-chain" with its indent takes 21 and just fits; the --scramble-names pair
    // takes 36, so its description moves to the next line.
    EXPECT_EQ(parser.OptionsHelp(),
              "  --engine E          one engine\n"
              "                      or another\n"
              "  --chain, --no-chain chain, or not\n"
              "  --scramble-names, --preserve-names\n"
              "                      scramble\n");
    // Contradiction is a matter of one pair: the contraries of two different flags go together.
    EXPECT_TRUE(parser.Parse({"--no-chain", "--preserve-names"}).ok());
    EXPECT_EQ(parser.Parse({"--key-file", "k"}).error, "option --key-file: no key file here");
}

// Saying the same thing twice is no contradiction; saying two things is.
TEST(OptionParser, RepeatingAnOptionAsItWasIsNoConflict) {
    int chains = 0;
    OptionParser parser;
    parser.AddFlag("--chain", "chain", [&] { ++chains; });
    parser.AddContraryFlag("--no-chain", [] {});
    parser.AddValue("--engine", "E", "engine",
                    [](const std::string&) { return std::optional<std::string>(); });
    parser.AddValue("--password-file", "F", "",
                    [](const std::string&) { return std::optional<std::string>(); });
    parser.AddValue("--password-fd", "N", "",
                    [](const std::string&) { return std::optional<std::string>(); });
    // Unlike a contrary flag, which conflicts with its partner by being declared, two independent
    // options must be named here to exclude each other.
    parser.AddConflict({"--password-file", "--password-fd"});
    // Repeats are compared by value, not by spelling, so "--engine text" and "--engine=text"
    // agree.
    EXPECT_TRUE(parser.Parse({"--chain", "--engine", "text", "--chain", "--engine=text"}).ok());
    // A repeated flag runs its callback each time, so callbacks must bear being called more than
    // once.
    EXPECT_EQ(chains, 2);
    // The contrary comes first here, and below --password-fd precedes --password-file: the order
    // of the arguments does not lift a conflict.
    EXPECT_FALSE(parser.Parse({"--no-chain", "--chain"}).ok());
    EXPECT_FALSE(parser.Parse({"--password-fd", "3", "--password-file", "f"}).ok());
    EXPECT_FALSE(parser.Parse({"--engine", "text", "--engine", "binary"}).ok());
}

}  // namespace
}  // namespace tw::cli::test
