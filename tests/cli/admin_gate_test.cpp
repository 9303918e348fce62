/*
 * Checks the gate that asks for an administrator password before a command runs. Each fixture test
 * writes the settings that switch the gate on or off, usually stores a chosen password as a hashed
 * record, then runs the command line and looks at status, output, prompts or files. The password
 * can come from a file, a descriptor or the terminal. Across these tests status 0 means the
 * command ran, 1 a wrong password, 2 a usage error or no password, and 3 a record that could not
 * be read.
 */
#include "cli/admin_gate.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "cli_fixture.h"
#include "settings/admin_record.h"

namespace tw::cli::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The two settings differ only in the eighth byte. They contain zero bytes, so they must be copied
// with their length of 9; taken as a C string they would end after the first byte.
constexpr const char* kRequired = "\x02\x00\x00\x01\x00\x01\x01\x01\x00";
constexpr const char* kNotRequired = "\x02\x00\x00\x01\x00\x01\x01\x00\x00";

class AdminGateTest : public CliTest {
  protected:
    void Require(bool required) {
        WriteSettings(std::string(required ? kRequired : kNotRequired, 9));
    }
    void ChooseAdminPassword(const std::string& password) {
        // Only the hash goes into the record, in the keys directory where the gate looks for it.
        WriteAdminRecord(keys.File(kAdminRecordFileName), HashAdminPassword(password));
    }
    // info over one plain file: it ran when its line is on standard output.
    CliRun Info(std::vector<std::string> adminOptions) {
        std::vector<std::string> args = {"info"};
        // The options go between the command name and the path, so they are read as options of
        // info.
        args.insert(args.end(), adminOptions.begin(), adminOptions.end());
        args.push_back(plain);
        return Run(args);
    }
    std::string plain = dir.Write("plain.txt", "plain");
    // The 5 is the length of the content "plain". This member is built from the one above and must
    // stay declared after it.
    std::string ranLine = plain + "\t5\tNONENCODED\n";
};

struct GateRow {
    const char* name;
    bool required;
    // Without a record the gate accepts the initial password instead of letting everyone in or
    // refusing everyone.
    std::optional<std::string> chosen;    // nullopt: no record yet
    std::optional<std::string> fileLine;  // --admin-password-file with this content
    bool terminal;
    // nullopt stands for a terminal that yields no answer, which differs from a terminal that is
    // not available.
    std::optional<std::string> typed;
    int status;
    // A part of the expected error text; an empty string demands that standard error is empty.
    const char* err;
};

class GateCase : public AdminGateTest, public ::testing::WithParamInterface<GateRow> {};

TEST_P(GateCase, RunsTheCommandOnlyWithTheRightPassword) {
    const GateRow& row = GetParam();
    Require(row.required);
    if (row.chosen) ChooseAdminPassword(*row.chosen);
    terminal.available = row.terminal;
    terminal.answers.push_back(row.typed);
    std::vector<std::string> options;
    if (row.fileLine) options = {"--admin-password-file", PasswordFile(*row.fileLine, "admin")};

    const CliRun run = Info(options);
    EXPECT_EQ(run.status, row.status);
    // A refused command must print nothing on standard output, not even part of its result.
    EXPECT_EQ(run.out, row.status == 0 ? ranLine : "");
    if (*row.err) {
        EXPECT_THAT(run.err, HasSubstr(row.err));
    } else {
        EXPECT_EQ(run.err, "");
    }
}

// The first row and NothingTyped differ only in whether the gate is on: with no answer at the
// terminal, one ends with 0 and the other with 2, so the first shows that nothing was needed.
// WrongIsRefused differs from the chosen password only in the case of one letter. The file rows
// pass with and without a line end, so the line end is not part of the password.
INSTANTIATE_TEST_SUITE_P(
    Sources, GateCase,
    ::testing::Values(GateRow{"NotRequiredAsksNothing", false, "Gate", std::nullopt, true,
                              std::nullopt, 0, ""},
                      GateRow{"FromAFile", true, "Gate", "Gate\n", false, std::nullopt, 0, ""},
                      GateRow{"OnTheTerminal", true, "Gate", std::nullopt, true, "Gate", 0, ""},
                      GateRow{"WrongIsRefused", true, "Gate", "gate\n", true, std::nullopt, 1,
                              "tarnwheel-cli info: wrong administrator password\n"},
                      GateRow{"NoTerminalAndNoOption", true, "Gate", std::nullopt, false,
                              std::nullopt, 2, "--admin-password-file"},
                      GateRow{"EmptyFile", true, "Gate", "", true, std::nullopt, 2,
                              "no administrator password given"},
                      GateRow{"NothingTyped", true, "Gate", std::nullopt, true, std::nullopt, 2,
                              "no administrator password given"},
                      // Without a record the desktop program's first start would create one
                      // holding the initial password.
                      GateRow{"NoRecordTheInitialPasswordHolds", true, std::nullopt, "pelto", false,
                              std::nullopt, 0, ""},
                      GateRow{"NoRecordAnotherIsRefused", true, std::nullopt, "Gate", false,
                              std::nullopt, 1, "wrong administrator password"}),
    RowName());

TEST_F(AdminGateTest, AsksOnTheTerminalFirstAndThenForThePassword) {
    Require(true);
    ChooseAdminPassword("Gate");
    const std::string file = dir.Write("secret.txt", "data");
    // Answers are used up in order, so the administrator's must come first; the other two are the
    // file password and its repetition.
    terminal.answers = {"Gate", "pw", "pw"};
    const CliRun run = Run({"encrypt", file});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(terminal.prompts,
                ElementsAre("Administrator password: ", "Password: ", "Repeat password: "));
}

TEST_F(AdminGateTest, AWrongPasswordChangesNoFile) {
    Require(true);
    ChooseAdminPassword("Gate");
    const std::string file = dir.Write("secret.txt", "data");
    // Gives one option with an equals sign and the other as two words, so both spellings are
    // covered. With both passwords supplied, nothing may be asked.
    const CliRun run = Run({"encrypt", "--admin-password-file=" + PasswordFile("Door", "admin"),
                            "--password-file", PasswordFile("pw"), file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(tw::test::ReadAll(file), "data");
    EXPECT_THAT(terminal.prompts, IsEmpty());
}

TEST_F(AdminGateTest, TheDescriptorGivesItsFirstLineOnly) {
    Require(true);
    ChooseAdminPassword("Gate");
    const std::string both = PasswordFile("Gate\nnext line\n", "lines");
    const int fd = ::open(both.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The gate must not read ahead on the descriptor: whatever it took beyond the first line end
    // would be lost to the next reader.
    const CliRun run = Info({"--admin-password-fd", std::to_string(fd)});
    char rest[16] = {};
    // Reads at most 15 bytes into a zeroed buffer of 16, which leaves a terminator for the string
    // made below.
    const ssize_t n = ::read(fd, rest, sizeof rest - 1);
    ::close(fd);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ranLine);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(rest), "next line\n");
}

TEST_F(AdminGateTest, AnUnreadableRecordIsAnInputOutputError) {
    Require(true);
    // A directory under the record's name exists but cannot be read as a file. The password given
    // is the one that works without a record, so status 3 shows that an unreadable record is not
    // treated as a missing one.
    std::filesystem::create_directories(keys.File(kAdminRecordFileName));
    const CliRun run = Info({"--admin-password-file", PasswordFile("pelto", "admin")});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "");
}

TEST_F(AdminGateTest, OptionsThatCannotBeUsedAreUsageErrors) {
    // The gate is off, yet bad options are still refused: a word for a number, a negative
    // descriptor, and two sources at once.
    Require(false);
    const std::string file = PasswordFile("x", "admin");
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--admin-password-fd", "three"},
          std::vector<std::string>{"--admin-password-fd=-1"},
          std::vector<std::string>{"--admin-password-file", file, "--admin-password-fd", "0"}}) {
        const CliRun run = Info(options);
        EXPECT_EQ(run.status, 2) << options[0];
        EXPECT_EQ(run.out, "");
    }
    // The option is the last argument, so its value is missing.
    EXPECT_EQ(Run({"info", "--admin-password-file"}).status, 2);
}

TEST(TakeAdminPasswordOptions, LeavesOtherArgumentsAndEverythingAfterTheEndOfOptions) {
    std::vector<std::string> args = {"--chain", "--admin-password-file", "F", "a.txt",
                                     "--",      "--admin-password-fd",   "3"};
    AdminPasswordOptions options;
    // nullopt means no error. The option and its value are taken out of args, leaving five of
    // seven; those after "--" stay, as they may be file names.
    EXPECT_EQ(TakeAdminPasswordOptions(args, options), std::nullopt);
    EXPECT_EQ(options.passwordFile, "F");
    EXPECT_EQ(options.passwordFd, std::nullopt);
    EXPECT_THAT(args, ElementsAre("--chain", "a.txt", "--", "--admin-password-fd", "3"));
}

TEST_F(AdminGateTest, TheHelpSaysWhatTheGateIs) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"info", "--help"}}) {
        const CliRun run = Run(args);
        EXPECT_THAT(run.out, HasSubstr("--admin-password-file F"));
        EXPECT_THAT(run.out, HasSubstr("--admin-password-fd N"));
        // The line break is part of the expected text, so wrapping the help differently fails this
        // test.
        EXPECT_THAT(run.out, HasSubstr("not\nencryption"));
    }
}

}  // namespace
}  // namespace tw::cli::test
