/*
 * Encrypts and decrypts real files through the main form's handlers, with scripted passwords in
 * place of the dialog. A test usually opens a list, queues an answer, runs a command, and then
 * compares the bytes on disk with the list, the caption, the panels and the editor. A second,
 * separate harness prepares files that are already encrypted, so its state stays out of the
 * harness under test. The tests also fix how a batch treats entries it cannot process: some are
 * passed over with a message, while a file error ends the batch. Chaining, progress and the
 * journal are followed across whole batches.
 */
#include "processing/file_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cipher/format_detection.h"
#include "tests/support/fake_progress.h"
#include "tests/support/main_form_harness.h"
#include "tests/support/row_name.h"

namespace tw {
namespace {

using desktop::MessageAnswer;
using desktop::MessageKind;
using test::MainFormHarness;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Detection writes its findings into the context it is given. A new context for each call keeps
// one file's result out of the next and leaves the session's own chaining flag alone.
EncodingFormat FormatOf(const std::string& path) {
    ProcessingContext context;
    DetectEncodingFormat(context, path);
    return context.encodingFormat;
}

class FileCommandsTest : public ::testing::Test {
  protected:
    // Encrypts one file on its own, as an earlier run of the program would
    // have; returns its new name.
    std::string EncryptAlone(const std::string& path, const std::string& password) {
        // A harness of its own keeps this run's password, list and chaining flag away from h.
        MainFormHarness other;
        other.Open({path});
        other.passwordbox.Queue({password, "", ""});
        other.form.encryptbuttnClick();
        EXPECT_THAT(other.boxes.texts(), IsEmpty());
        // The path is read from the list because encrypting can rename the file, for example from
        // Alpha.TXT to alpha.txt.
        return other.session.selectedlist[0];
    }

    MainFormHarness h;
};

TEST_F(FileCommandsTest, EncryptBatchEncryptsOnlyPlainFilesAndViewsTheFirst) {
    const auto paths = h.MakeFiles({{"Alpha.TXT", "alpha text"}, {"beta.txt", "beta text"}});
    // This file is encrypted beforehand with the same password as the batch, so one decryption at
    // the end can restore all three.
    const std::string gamma = EncryptAlone(h.dir.Write("gamma.txt", "gamma"), "pw");
    const std::string gammaBytes = test::ReadAll(gamma);
    h.Open({paths[0], paths[1], gamma});
    h.Browse(+2);
    h.passwordbox.Queue({"pw", "", ""});

    h.form.encryptbuttnClick();

    EXPECT_THAT(h.boxes.texts(), IsEmpty());
    // The password is asked for once and serves the whole batch.
    EXPECT_THAT(h.passwordbox.operations, ElementsAre("encrypt"));  // once per command
    const std::string alpha = h.dir.File("alpha.txt");
    // The entry follows the file to its new lower-case name. An entry left at Alpha.TXT would name
    // a file that no longer exists.
    EXPECT_THAT(h.session.selectedlist, ElementsAre(alpha, paths[1], gamma));
    EXPECT_FALSE(test::Exists(paths[0]));
    EXPECT_EQ(FormatOf(alpha), EncodingFormat::Binary);
    EXPECT_EQ(FormatOf(paths[1]), EncodingFormat::Binary);
    // A file that is already encrypted is passed over without a message; enciphering it again
    // would change its bytes.
    EXPECT_EQ(test::ReadAll(gamma), gammaBytes);
    // The third entry was being viewed, but a batch that ends well goes back to the first.
    EXPECT_EQ(h.session.viewedIndex, 0);
    EXPECT_EQ(h.view.scrollPosition, 0);
    EXPECT_EQ(h.view.caption, alpha + " - Tarnwheel v1.51");
    EXPECT_EQ(h.view.panels[2], "Encoding format...BINARY");
    EXPECT_EQ(h.editor.text, test::ReadAll(alpha));
    // What the batch built from the password is let go with it.
    EXPECT_TRUE(h.session.scheduleMemo.empty());

    h.passwordbox.Queue({"pw", "", ""});
    h.form.decryptbuttnClick();
    EXPECT_THAT(h.boxes.texts(), IsEmpty());
    EXPECT_EQ(test::ReadAll(alpha), "alpha text");
    EXPECT_EQ(test::ReadAll(paths[1]), "beta text");
    EXPECT_EQ(test::ReadAll(gamma), "gamma");
    EXPECT_EQ(h.editor.text, "alpha text");
}

struct EngineCase {
    const char* name;
    std::uint8_t engine;
    // The format detected in the finished file, so the test checks the bytes written and not just
    // the panel's text.
    EncodingFormat format;
    const char* panel;
};

class EncryptEngineTest : public ::testing::TestWithParam<EngineCase> {};

// Values 1 and 3 both give ASCII, and 0 gives the same as 2, BINARY. The command is started from
// the menu's handler here, while most other tests use the button's.
TEST_P(EncryptEngineTest, TheEngineOptionChoosesTheFormatWord) {
    MainFormHarness h;
    h.session.settings.engine = GetParam().engine;
    const auto paths = h.MakeFiles({{"a.txt", "some text"}});
    h.Open(paths);
    h.passwordbox.Queue({"pw", "", ""});
    h.form.dmnuEncryptFilesClick();
    EXPECT_EQ(FormatOf(paths[0]), GetParam().format);
    EXPECT_EQ(h.view.panels[2], GetParam().panel);
}

INSTANTIATE_TEST_SUITE_P(
    , EncryptEngineTest,
    ::testing::Values(EngineCase{"Text", 1, EncodingFormat::Ascii, "Encoding format...ASCII"},
                      EngineCase{"Binary", 2, EncodingFormat::Binary, "Encoding format...BINARY"},
                      EngineCase{"Vavezodav", 3, EncodingFormat::Ascii, "Encoding format...ASCII"},
                      EngineCase{"None", 0, EncodingFormat::Binary, "Encoding format...BINARY"}),
    test::RowName{});

TEST_F(FileCommandsTest, ChainingInForceShowsCbc) {
    const auto paths = h.MakeFiles({{"a.txt", "text"}});
    h.Open(paths);
    // The test sets the flag by hand because the encryption takes it from the context. The panel
    // then adds CBC to the format word.
    h.session.context.chained = true;
    h.passwordbox.Queue({"pw", "", ""});
    h.form.encryptbuttnClick();
    EXPECT_EQ(h.view.panels[2], "Encoding format...BINARY CBC");
}

// The chaining flag is one flag that each detection of an encrypted file
// rewrites, and each encryption uses as it finds it: files of one batch,
// worked on side by side, still hand it on as one after another would.
TEST_F(FileCommandsTest, AnEncryptedFileInTheBatchHandsItsChainingToTheFilesAfterIt) {
    // The chained file gets a harness of its own because EncryptAlone leaves the flag as it
    // starts, and here it must be on before the command runs.
    const std::string chainedOne = [&] {
        MainFormHarness other;
        other.Open({h.dir.Write("chained.txt", "already chained")});
        other.session.context.chained = true;
        other.passwordbox.Queue({"pw", "", ""});
        other.form.encryptbuttnClick();
        return other.session.selectedlist[0];
    }();
    const std::string plainOne = EncryptAlone(h.dir.Write("plain.txt", "already plain"), "pw");
    std::vector<std::string> list = h.MakeFiles({{"a0.txt", "A0"}, {"a1.txt", "A1"}});
    list.push_back(chainedOne);
    for (const auto& more : h.MakeFiles({{"b0.txt", "B0"}, {"b1.txt", "B1"}, {"b2.txt", "B2"}})) {
        list.push_back(more);
    }
    list.push_back(plainOne);
    for (const auto& more : h.MakeFiles({{"c0.txt", "C0"}, {"c1.txt", "C1"}})) {
        list.push_back(more);
    }
    h.Open(list);
    // Set after Open, so that the batch starts from a known value whatever opening the list has
    // left in the flag.
    h.session.context.chained = false;
    h.passwordbox.Queue({"pw", "", ""});
    h.form.encryptbuttnClick();
    ASSERT_THAT(h.boxes.texts(), IsEmpty());
    // Reads the flag from the file itself through a new context; the session's flag holds just the
    // last value written.
    const auto chainedIn = [](const std::string& path) {
        ProcessingContext context;
        DetectEncodingFormat(context, path);
        EXPECT_EQ(context.encodingFormat, EncodingFormat::Binary) << path;
        return context.chained;
    };
    // The list is a0, a1, the chained file, b0 to b2, the plain one, c0, c1. The flag starts false
    // for entries 0 and 1, turns true at entry 2 and stays so through 5, then turns false at entry
    // 6 for the rest.
    const std::vector<bool> expected = {false, false, true, true, true, true, false, false, false};
    ASSERT_EQ(h.session.selectedlist.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(chainedIn(h.session.selectedlist[k]), expected[k]) << k;
    }

    // Decrypting leaves the flag as the last encrypted file of the list said:
    // the one after it, encrypting alone, is chained.
    h.Open({h.session.selectedlist[6], h.session.selectedlist[3], h.session.selectedlist[4]});
    h.passwordbox.Queue({"pw", "", ""});
    h.form.decryptbuttnClick();
    ASSERT_THAT(h.boxes.texts(), IsEmpty());
    // The three files were opened in the order unchained, chained, chained, so the flag goes to
    // false, then true, and stays true. An order by finishing time could leave it false.
    EXPECT_TRUE(h.session.context.chained);
    // Open has replaced the list, so index 0 is now the entry that was at 6, and index 1 the one
    // that was at 3.
    EXPECT_EQ(test::ReadAll(h.session.selectedlist[0]), "already plain");
    EXPECT_EQ(test::ReadAll(h.session.selectedlist[1]), "B0");
}

// Many small files go side by side; each entry still ends up naming its own
// file, under its new scrambled name, and every file comes back whole.
TEST_F(FileCommandsTest, EveryEntryOfALargeBatchFollowsItsOwnFile) {
    h.session.settings.scrambleNames = 1;
    std::vector<std::pair<std::string, std::string>> files;
    for (int k = 0; k < 300; ++k) {
        // The number makes each content different and the stars vary its length by 0 to 6 bytes,
        // so contents swapped between two files would be noticed.
        files.emplace_back("file" + std::to_string(k) + ".txt",
                           "contents of file " + std::to_string(k) +
                               std::string(static_cast<std::size_t>(k % 7), '*'));
    }
    const auto paths = h.MakeFiles(files);
    h.Open(paths);
    h.passwordbox.Queue({"pw", "", ""});
    h.form.encryptbuttnClick();
    ASSERT_THAT(h.boxes.texts(), IsEmpty());
    ASSERT_EQ(h.session.selectedlist.size(), paths.size());
    // A set keeps equal names once, so an unchanged count means that no two entries point at the
    // same file.
    std::set<std::string> names(h.session.selectedlist.begin(), h.session.selectedlist.end());
    EXPECT_EQ(names.size(), paths.size());
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const std::string& now = h.session.selectedlist[k];
        EXPECT_NE(now, paths[k]);
        EXPECT_FALSE(test::Exists(paths[k])) << paths[k];
        EXPECT_EQ(FormatOf(now), EncodingFormat::Binary) << now;
    }

    h.passwordbox.Queue({"pw", "", ""});
    h.form.decryptbuttnClick();
    ASSERT_THAT(h.boxes.texts(), IsEmpty());
    for (std::size_t k = 0; k < paths.size(); ++k) {
        // Decrypting restores the original names as well, and each one has to return to its old
        // place in the list.
        EXPECT_EQ(h.session.selectedlist[k], paths[k]);
        EXPECT_EQ(test::ReadAll(paths[k]), files[k].second) << paths[k];
    }
}

// A large file in the middle of small ones is taken alone by the window
// itself, with its own bytes reported, while the counts stay in list order.
TEST_F(FileCommandsTest, ALargeFileAmongSmallOnesIsTakenAloneWithItsProgress) {
    test::RecordingProgress progress;
    h.session.progress = &progress;
    std::vector<std::pair<std::string, std::string>> files;
    for (int k = 0; k < 6; ++k) files.emplace_back("small" + std::to_string(k), "small file");
    const std::string large = test::RandomBytes(3 << 20, 9);
    // Three small files come before the large one and three after it, so the small ones are split
    // into two groups. The large file is entry 3 of 7.
    files.insert(files.begin() + 3, {"large.bin", large});
    const auto paths = h.MakeFiles(files);
    h.Open(paths);
    h.passwordbox.Queue({"pw", "", ""});
    h.form.encryptbuttnClick();
    ASSERT_THAT(h.boxes.texts(), IsEmpty());
    std::vector<std::string> counts;
    for (const std::string& event : progress.events) {
        // Searching backwards from position 0 can match only at the start, so this picks the
        // events that begin with "files ".
        if (event.rfind("files ", 0) == 0) counts.push_back(event);
    }
    // Each count is reported before its file, so the numbers run from 0 to 6 and the end follows
    // without a "7 of 7". They must not jump, even though small files are worked on side by side.
    EXPECT_THAT(counts, ElementsAre("files 0 of 7", "files 1 of 7", "files 2 of 7", "files 3 of 7",
                                    "files 4 of 7", "files 5 of 7", "files 6 of 7", "files end"));
    // The large file's own bytes, block by block, between its start and end.
    const auto largeSize = static_cast<std::int64_t>(large.size());
    // A small file has 10 bytes, so a position above 10 belongs to the large one. Staying below
    // its size leaves out the final report and proves that there was one on the way.
    EXPECT_TRUE(std::any_of(progress.done.begin(), progress.done.end(),
                            [&](std::int64_t at) { return at > 10 && at < largeSize; }));
    for (const std::string& path : h.session.selectedlist) {
        EXPECT_EQ(FormatOf(path), EncodingFormat::Binary) << path;
    }

    h.passwordbox.Queue({"pw", "", ""});
    h.form.decryptbuttnClick();
    ASSERT_THAT(h.boxes.texts(), IsEmpty());
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of 3 MiB each.
    EXPECT_TRUE(test::ReadAll(paths[3]) == large);
    EXPECT_EQ(test::ReadAll(paths[6]), "small file");
}

TEST_F(FileCommandsTest, OnlyTheViewedFileIsProcessedWhenProcessAllIsOff) {
    h.session.settings.processAll = 0;
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}});
    h.Open(paths);
    h.Browse(+1);
    h.passwordbox.Queue({"pw", "", ""});
    h.form.encryptbuttnClick();
    EXPECT_EQ(FormatOf(paths[0]), EncodingFormat::Nonencoded);
    EXPECT_EQ(FormatOf(paths[1]), EncodingFormat::Binary);
    EXPECT_EQ(FormatOf(paths[2]), EncodingFormat::Nonencoded);
    // The view stays on the processed entry here, whereas a batch over the whole list returns to
    // the first.
    EXPECT_EQ(h.session.viewedIndex, 1);
    EXPECT_EQ(h.view.caption, paths[1] + " - Tarnwheel v1.51");
    EXPECT_EQ(h.editor.text, test::ReadAll(paths[1]));

    h.passwordbox.Queue({"pw", "", ""});
    h.form.dmnuDecryptFilesClick();
    EXPECT_EQ(test::ReadAll(paths[1]), "B");
}

TEST_F(FileCommandsTest, DecryptBatchWithOneWrongPasswordWarnsOnceAndDecryptsTheRest) {
    // The file with the other password comes first, so the two behind it show that the batch goes
    // on after skipping it.
    const std::string a = EncryptAlone(h.dir.Write("a.txt", "A text"), "other");
    const std::string b = EncryptAlone(h.dir.Write("b.txt", "B text"), "pw");
    const std::string c = EncryptAlone(h.dir.Write("c.txt", "C text"), "pw");
    const std::string aBytes = test::ReadAll(a);
    h.Open({a, b, c});
    h.passwordbox.Queue({"pw", "", ""});

    h.form.decryptbuttnClick();

    ASSERT_EQ(h.boxes.shown().size(), 1u);
    // A wrong password is a warning and the batch continues; a file error, in a later test, is
    // shown as an error and ends it.
    EXPECT_EQ(h.boxes.shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(h.boxes.shown()[0].text,
              a + " was skipped. You have provided an incorrect password for this file.");
    EXPECT_EQ(test::ReadAll(a), aBytes);
    EXPECT_EQ(test::ReadAll(b), "B text");
    EXPECT_EQ(test::ReadAll(c), "C text");
}

TEST_F(FileCommandsTest, SingleDecryptWithAWrongPasswordStillRefreshesTheViewedFile) {
    h.session.settings.processAll = 0;
    const std::string a = EncryptAlone(h.dir.Write("a.txt", "A text"), "right");
    h.Open({a});
    // Overwrites the fake editor's text directly, so the check at the end can tell a real reload
    // from text that was simply left there.
    h.editor.text = "stale";
    h.passwordbox.Queue({"wrong", "", ""});
    h.form.decryptbuttnClick();
    EXPECT_EQ(h.boxes.shown().size(), 1u);
    EXPECT_EQ(h.session.selectedlist[0], a);
    EXPECT_EQ(h.view.caption, a + " - Tarnwheel v1.51");
    EXPECT_EQ(h.editor.text, test::ReadAll(a));
}

TEST_F(FileCommandsTest, CommandsEndQuietlyWithoutAListAPasswordOrAFile) {
    // Empty list: no dialog at all.
    h.form.encryptbuttnClick();
    EXPECT_EQ(h.passwordbox.showCount, 0);

    // Cancelled dialog: nothing changes.
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"b.txt", "B"}});
    h.Open(paths);
    // No answer is queued this time, and the dialog then counts as cancelled.
    h.form.encryptbuttnClick();
    EXPECT_EQ(h.passwordbox.showCount, 1);
    EXPECT_EQ(test::ReadAll(paths[0]), "A");

    // The viewed file has gone: the single-file command ends before the dialog.
    h.session.settings.processAll = 0;
    std::filesystem::remove(paths[0]);
    h.form.decryptbuttnClick();
    // The count is still 1 from the cancelled run, so the dialog was not opened for the file that
    // has gone.
    EXPECT_EQ(h.passwordbox.showCount, 1);
    EXPECT_THAT(h.boxes.texts(), IsEmpty());
}

TEST_F(FileCommandsTest, EncryptingTheViewedFileWhenAlreadyEncryptedDoesNothingAfterTheDialog) {
    h.session.settings.processAll = 0;
    const std::string a = EncryptAlone(h.dir.Write("a.txt", "A"), "pw");
    const std::string bytes = test::ReadAll(a);
    h.Open({a});
    h.passwordbox.Queue({"pw", "", ""});
    h.form.encryptbuttnClick();
    // That the file is already encrypted is acted on only after the password was given, so the
    // dialog does appear once.
    EXPECT_EQ(h.passwordbox.showCount, 1);
    EXPECT_EQ(test::ReadAll(a), bytes);
    EXPECT_THAT(h.boxes.texts(), IsEmpty());
}

struct RenameCase {
    const char* name;
    bool processAll;
    bool decrypt;
};

class RenameFailureTest : public ::testing::TestWithParam<RenameCase> {};

// The cipher work and the renaming are separate steps: when the new name is taken, the content has
// still been converted, and the entry must keep the name the file really has.
TEST_P(RenameFailureTest, TheEntryKeepsTheRealNameAndTheUserIsToldWhy) {
    MainFormHarness h;
    h.session.settings.processAll = GetParam().processAll ? 1 : 0;
    std::string file = h.dir.Write("Report.TXT", "report");
    if (GetParam().decrypt) {
        MainFormHarness other;
        other.Open({file});
        other.passwordbox.Queue({"pw", "", ""});
        other.form.encryptbuttnClick();
        // Encrypting renamed the file to report.txt. It is moved back so that the decryption under
        // test has a renaming to do.
        std::filesystem::rename(other.session.selectedlist[0], file);
    }
    // Written only after the preparation above, which needs this name to be free for its own
    // renaming. From here on the name is taken, and the command must not overwrite it.
    const std::string taken = h.dir.Write("report.txt", "another file");
    h.Open({file});
    h.passwordbox.Queue({"pw", "", ""});

    if (GetParam().decrypt) {
        h.form.decryptbuttnClick();
    } else {
        h.form.encryptbuttnClick();
    }

    EXPECT_THAT(h.boxes.texts(),
                ElementsAre(file + " kept its old name: it could not be renamed to " + taken +
                            ". File exists."));
    EXPECT_THAT(h.session.selectedlist, ElementsAre(file));
    // The format has changed although the name has not, which shows that a failed renaming does
    // not undo the conversion.
    EXPECT_EQ(FormatOf(file),
              GetParam().decrypt ? EncodingFormat::Nonencoded : EncodingFormat::Binary);
    EXPECT_EQ(test::ReadAll(taken), "another file");
    EXPECT_EQ(h.view.caption, file + " - Tarnwheel v1.51");
}

INSTANTIATE_TEST_SUITE_P(, RenameFailureTest,
                         ::testing::Values(RenameCase{"EncryptSelected", true, false},
                                           RenameCase{"EncryptCurrent", false, false},
                                           RenameCase{"DecryptSelected", true, true},
                                           RenameCase{"DecryptCurrent", false, true}),
                         test::RowName{});

TEST_F(FileCommandsTest, TheChosenKeyFileInTheListIsPassedOverWithOneMessage) {
    const auto paths = h.MakeFiles({{"a.txt", "secret"}, {"key.dat", test::RandomBytes(4096, 7)}});
    const std::string keyBytes = test::ReadAll(paths[1]);
    h.Open(paths);
    // The second value is the path of the key file, and the password is left empty.
    h.passwordbox.Queue({"", paths[1], ""});

    h.form.encryptbuttnClick();

    EXPECT_THAT(
        h.boxes.texts(),
        ElementsAre(paths[1] + " was skipped. It is the key file chosen for this operation."));
    // Enciphering the key file would change the very bytes needed to decrypt the rest of the
    // batch.
    EXPECT_EQ(test::ReadAll(paths[1]), keyBytes);
    EXPECT_THAT(h.session.selectedlist, ElementsAre(paths[0], paths[1]));
    // A file encrypted with a key file is detected as BinaryImport, not as the Binary that a typed
    // password gives.
    EXPECT_EQ(FormatOf(paths[0]), EncodingFormat::BinaryImport);

    h.boxes.Clear();
    // With the key file out of the list, the decryption has nothing to pass over and must end
    // without a message.
    h.session.selectedlist = {paths[0]};
    h.passwordbox.Queue({"", paths[1], ""});
    h.form.decryptbuttnClick();
    EXPECT_THAT(h.boxes.texts(), IsEmpty());
    EXPECT_EQ(test::ReadAll(paths[0]), "secret");
}

TEST_F(FileCommandsTest, AFileErrorEndsTheBatchAndBringsTheWindowBackToTheViewedEntry) {
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"c.txt", "C"}});
    const std::string fifo = h.dir.File("b.pipe");
    // A FIFO exists but is not a regular file, so it gives a file error in the middle of the
    // batch.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    h.Open({paths[0], fifo, paths[1]});
    h.Browse(+2);
    h.passwordbox.Queue({"pw", "", ""});

    h.form.encryptbuttnClick();

    ASSERT_EQ(h.boxes.shown().size(), 1u);
    EXPECT_EQ(h.boxes.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(FormatOf(paths[0]), EncodingFormat::Binary);      // done before the error
    EXPECT_EQ(FormatOf(paths[1]), EncodingFormat::Nonencoded);  // untouched after it
    // After an error the view returns to the entry the user was on, index 2, and not to the first
    // as after a batch that ends well.
    EXPECT_EQ(h.session.viewedIndex, 2);
    EXPECT_EQ(h.view.caption, paths[1] + " - Tarnwheel v1.51");
    EXPECT_EQ(h.view.panels[2], "Encoding format...NONENCODED");
    EXPECT_EQ(h.editor.text, "C");
    // The context named other files while the batch ran. It has to match the caption again,
    // because later commands read it.
    EXPECT_EQ(h.session.context.currentFile, paths[1]);
}

// The files of a batch are flushed together at its end, also when an error
// ends it early: no journal entry is left behind either way.
TEST_F(FileCommandsTest, ABatchLeavesNoJournalEntryBehindEvenWhenAnErrorEndsIt) {
    // The session's journal is optional, and this test switches it on with a file in its own
    // folder.
    h.session.journal.emplace(h.dir.File("journal"));
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"b.txt", "B"}, {"d.txt", "D"}});
    h.Open({paths[0], paths[1]});
    h.passwordbox.Queue({"pw", "", ""});
    h.form.encryptbuttnClick();
    EXPECT_THAT(h.boxes.texts(), IsEmpty());
    EXPECT_THAT(h.session.journal->List(), IsEmpty());

    const std::string fifo = h.dir.File("b.pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The good file comes before the FIFO, so when the error strikes there is already a finished
    // file waiting to be flushed.
    h.Open({paths[2], fifo});
    h.passwordbox.Queue({"pw", "", ""});
    h.form.encryptbuttnClick();
    ASSERT_EQ(h.boxes.shown().size(), 1u);
    EXPECT_EQ(FormatOf(h.session.selectedlist[0]), EncodingFormat::Binary);
    EXPECT_THAT(h.session.journal->List(), IsEmpty());
    // The shared batch and the memo built from the password have to be let go on the error path
    // too, or the next command would find them still in place.
    EXPECT_EQ(h.session.lastingBatch, nullptr);
    EXPECT_TRUE(h.session.scheduleMemo.empty());
}

TEST_F(FileCommandsTest, AFailedSaveInTheOpeningOfferEndsTheCommandAndKeepsTheEdits) {
    const std::string folder = h.dir.File("sub");
    std::filesystem::create_directory(folder);
    const std::string a = folder + "/a.txt";
    test::WriteAll(a, "A");
    h.Open({a});
    h.editor.Type("edit ");
    // Removing the whole folder, and not just the file, makes the save fail: the path has no
    // directory left to write in.
    std::filesystem::remove_all(folder);
    h.boxes.QueueAnswer(MessageAnswer::Yes);

    h.form.encryptbuttnClick();

    // The first box is the offer to save and the second the error. The command has to stop there,
    // before it asks for a password.
    ASSERT_EQ(h.boxes.shown().size(), 2u);
    EXPECT_EQ(h.boxes.shown()[1].kind, MessageKind::Error);
    EXPECT_EQ(h.passwordbox.showCount, 0);
    // The typed text exists nowhere else now, so the editor must keep it and stay marked as
    // modified.
    EXPECT_EQ(h.editor.text, "edit A");
    EXPECT_TRUE(h.editor.modified);
}

TEST_F(FileCommandsTest, TheEditsAreOfferedForSavingBeforeTheFileIsEncrypted) {
    const auto paths = h.MakeFiles({{"a.txt", "A"}});
    h.Open(paths);
    h.editor.Type("more ");
    h.boxes.QueueAnswer(MessageAnswer::Yes);
    h.passwordbox.Queue({"pw", "", ""});
    h.form.encryptbuttnClick();
    EXPECT_THAT(h.boxes.texts(), ElementsAre("Save changes to " + paths[0] + "?"));
    h.passwordbox.Queue({"pw", "", ""});
    h.form.decryptbuttnClick();
    // The file comes back with the typed words, so they were written to disk before it was
    // encrypted and not after.
    EXPECT_EQ(test::ReadAll(paths[0]), "more A");
}

// The file keeps its name but not its content: the hidden editor's plain
// text must not be saved back over the ciphertext.
TEST_F(FileCommandsTest, WithTheEditorHiddenTheOldTextIsDropped) {
    const auto paths = h.MakeFiles({{"a.txt", "A"}});
    h.Open(paths);
    h.editor.Type("x");
    h.session.editorShown = false;
    // The offer to save is declined, so the edit is meant to be lost, and the command still goes
    // ahead.
    h.boxes.QueueAnswer(MessageAnswer::No);
    h.passwordbox.Queue({"pw", "", ""});
    h.form.encryptbuttnClick();
    EXPECT_EQ(h.editor.text, "");
    EXPECT_FALSE(h.editor.modified);
    h.form.FileSave();
    // The title list was empty before, so a single entry shows that the save went to the dialog
    // and not straight to the encrypted file.
    EXPECT_EQ(h.saveDialog.shownTitles.size(), 1u);  // asks for a name instead
    EXPECT_EQ(FormatOf(paths[0]), EncodingFormat::Binary);
}

// The command reports its way through the list, file by file (a file passed
// over counts too), and each file its own bytes.
TEST_F(FileCommandsTest, EachEncipheredFileReportsItsProgressWithinTheCommands) {
    test::RecordingProgress progress;
    h.session.progress = &progress;
    const auto paths = h.MakeFiles({{"a.txt", "12345"}, {"b.txt", "123"}});
    h.Open(paths);
    h.passwordbox.Queue({"pw", "", ""});
    h.form.encryptbuttnClick();
    // The start event carries the file's size in bytes, 5 and 3. Each file's events lie between
    // its own count and the next one.
    EXPECT_THAT(
        progress.events,
        ElementsAre("files 0 of 2", "start " + paths[0] + " 5", "done " + paths[0], "files 1 of 2",
                    "start " + paths[1] + " 3", "done " + paths[1], "files end"));

    progress.events.clear();
    h.passwordbox.Queue({"pw", "", ""});
    h.form.decryptbuttnClick();
    // Three events for each of two files and the closing one make 7, so the counts stand at
    // positions 0 and 3. The sizes are not compared for this run.
    ASSERT_EQ(progress.events.size(), 7u);
    EXPECT_EQ(progress.events.front(), "files 0 of 2");
    EXPECT_EQ(progress.events[3], "files 1 of 2");
    EXPECT_EQ(progress.events.back(), "files end");
}

}  // namespace
}  // namespace tw
