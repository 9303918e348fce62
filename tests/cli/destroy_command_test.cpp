/*
 * Runs the destroy command in-process over real files in temporary directories and checks four
 * things together: the exit status, both output streams, what was asked, and what is left on disk.
 * The scripted terminal supplies the answers and records each prompt, so a test can also show that
 * nothing was asked. The cases go from the confirmation question, through arguments that are
 * passed over, to a failure that ends the run. Expected output is compared whole in most places,
 * so a change of wording or of order breaks these tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_fixture.h"
#include "processing/secure_delete.h"

namespace tw::cli::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using tw::test::Exists;
using tw::test::ReadAll;

std::string Question(int files) {
    return std::to_string(files) +
           " file(s) selected for processing.\nThis action will destroy all selected files. Is "
           "this what you want to do? [y/N] ";
}

// ---- The question ----------------------------------------------------------

struct AnswerRow {
    const char* name;
    std::optional<std::string> answer;  // nullopt: input ends
    bool destroys;
};

// Being a CliTest as well gives each row fresh directories and a fresh terminal, so no answer or
// prompt carries over from another row.
class DestroyQuestion : public CliTest, public ::testing::WithParamInterface<AnswerRow> {};

TEST_P(DestroyQuestion, OnlyYesDestroys) {
    const std::string a = dir.Write("a.txt", "one");
    const std::string b = dir.Write("b.txt", "two");
    // One answer is queued for the one expected prompt. A nullopt row queues an entry holding
    // nothing, which ReadLine hands back as the end of input.
    terminal.answers = {GetParam().answer};

    const CliRun run = Run({"destroy", a, b});
    EXPECT_THAT(terminal.prompts, ElementsAre(Question(2)));
    EXPECT_THAT(terminal.echoed, ElementsAre(true)) << "an answer that is no secret is shown";
    if (GetParam().destroys) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, a + ": destroyed\n" + b + ": destroyed\n");
        EXPECT_FALSE(Exists(a));
        EXPECT_FALSE(Exists(b));
    } else {
        // Declining has a status of its own: 4 here, against 2 when there is no terminal to ask
        // on, 1 when an argument was refused or skipped, and 3 when an error stops the run.
        EXPECT_EQ(run.status, 4);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "tarnwheel-cli destroy: nothing destroyed\n");
        EXPECT_EQ(ReadAll(a), "one");
        EXPECT_EQ(ReadAll(b), "two");
    }
}

// The answer is matched whole, ignoring case and surrounding spaces: " YES " destroys, while "yes
// please" does not, though it begins with yes.
INSTANTIATE_TEST_SUITE_P(Answers, DestroyQuestion,
                         ::testing::Values(AnswerRow{"Y", "y", true}, AnswerRow{"Yes", "yes", true},
                                           AnswerRow{"YesInCapitalsWithSpaces", " YES ", true},
                                           AnswerRow{"No", "n", false},
                                           AnswerRow{"JustEnter", "", false},
                                           AnswerRow{"MoreThanYes", "yes please", false},
                                           AnswerRow{"InputEnds", std::nullopt, false}),
                         RowName());

TEST_F(CliTest, WithoutATerminalOnlyYesLetsDestroyGoOn) {
    const std::string a = dir.Write("a.txt", "kept");
    terminal.available = false;

    const CliRun refused = Run({"destroy", a});
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, HasSubstr("no terminal to ask on: give --yes"));
    EXPECT_EQ(ReadAll(a), "kept");

    const CliRun run = Run({"destroy", "--yes", a});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, a + ": destroyed\n");
    EXPECT_FALSE(Exists(a));
    // The terminal is shared by both runs of this test, so this covers the refused run as well as
    // the one with --yes.
    EXPECT_TRUE(terminal.prompts.empty());
}

// ---- What is not destroyed -------------------------------------------------

TEST_F(CliTest, DestroyRefusesALinkAndPassesOverWhatIsNoFile) {
    const std::string target = dir.Write("target.txt", "pointed at");
    const std::string link = dir.File("link");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.File("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string missing = dir.File("missing");
    // Named last on the command line, so its destruction shows that the four arguments before it
    // did not end the run.
    const std::string last = dir.Write("last.txt", "goes");

    const CliRun run = Run({"destroy", "--yes", link, fifo, folder, missing, last});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, link + ": refused: a symbolic link\n" +           //
                           fifo + ": skipped, not a regular file\n" +    //
                           folder + ": skipped, not a regular file\n" +  //
                           missing + ": skipped, no such file\n" +       //
                           last + ": destroyed\n");
    // Only the link is reported on standard error; the skipped arguments appear on standard output
    // alone.
    EXPECT_EQ(run.err, SymbolicLinkRefusal(link) + "\n");
    EXPECT_EQ(ReadAll(target), "pointed at");
    EXPECT_TRUE(Exists(link));
    EXPECT_TRUE(Exists(fifo));
    EXPECT_FALSE(Exists(last));
}

TEST_F(CliTest, DestroyingAFolderTakesItsFilesAndLeavesTheRest) {
    const std::string outside = keys.Write("outside.txt", "not in the folder");
    // The parent comes first because mkdir creates a single level.
    for (const char* name : {"top", "top/sub"}) {
        ASSERT_EQ(mkdir(dir.File(name).c_str(), 0700), 0);
    }
    const std::string a = dir.Write("top/a.txt", "a");
    const std::string b = dir.Write("top/sub/b.txt", "b");
    const std::string link = dir.File("top/sub/link");
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    terminal.answers = {"y"};

    const CliRun run = Run({"destroy", "-rv", dir.File("top")});
    EXPECT_EQ(run.status, 0) << run.err;
    // The count is of files that will be destroyed: a.txt and b.txt make 2, and the link found in
    // the folder is not counted. Leaving it out also keeps the status at 0, whereas a link named
    // as an argument gives 1.
    EXPECT_THAT(terminal.prompts, ElementsAre(Question(2)));
    EXPECT_EQ(run.out, a + ": destroyed\n" + b + ": destroyed\n" + link +
                           ": left out, a symbolic link, not followed\n");
    EXPECT_EQ(run.err, "tarnwheel-cli destroy: 2 files destroyed\n");
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(b));
    EXPECT_TRUE(Exists(dir.File("top/sub")));
    EXPECT_TRUE(Exists(link));
    EXPECT_EQ(ReadAll(outside), "not in the folder");
}

TEST_F(CliTest, AFileThatCannotBeOverwrittenStopsDestroyAndStays) {
    tw::test::TempDir readOnly;
    std::string reason;
    if (!readOnly.MountTmpfs(1 << 20, &reason)) GTEST_SKIP() << reason;
    // Written before the remount, since afterwards the file system takes no writes.
    const std::string locked = readOnly.Write("b.txt", "on a read-only disk");
    if (!readOnly.RemountReadOnly(true, &reason)) GTEST_SKIP() << reason;
    const std::string first = dir.Write("a.txt", "first");
    const std::string last = dir.Write("c.txt", "last");

    const CliRun run = Run({"destroy", "--yes", first, locked, last});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, first + ": destroyed\n");
    EXPECT_THAT(run.err, testing::StartsWith("tarnwheel-cli destroy: "));
    EXPECT_THAT(run.err, HasSubstr(locked));
    EXPECT_FALSE(Exists(first));
    EXPECT_EQ(ReadAll(locked), "on a read-only disk");
    // This file could have been destroyed, so its survival shows that the run ended at the locked
    // one instead of moving on.
    EXPECT_EQ(ReadAll(last), "last");
}

}  // namespace
}  // namespace tw::cli::test
