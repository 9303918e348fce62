/*
 * Stops an encryption part-way by throwing out of the progress callback, which leaves a half
 * encrypted file and a journal entry, then checks how that entry is recovered. The fixture's tests
 * call RecoverInterruptedFilesAtStart and compare the boxes shown, the file's bytes and the
 * journal's entries. The last test reaches the recovery through the main form's encrypt button
 * instead. Answers and passwords are scripted, so they must be queued before the call that uses
 * them, in the order it asks.
 */
#include "processing/interrupted_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <tuple>

#include "cipher/format_detection.h"
#include "processing/file_step.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/main_form_harness.h"
#include "tests/support/scripted_password_request.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using desktop::MessageAnswer;
using desktop::MessageButtons;
using desktop::MessageKind;
using test::ReadAll;
using test::TempDir;
using ::testing::HasSubstr;

constexpr const char* kPassword = "desktop recovery";

// A file left half encrypted by a run stopped part-way, and the desktop's
// recovery of it.
class InterruptedFilesTest : public ::testing::Test {
  protected:
    InterruptedFilesTest() {
        session_.settings = SettingsRecord::Defaults();
        // Has to be in place before Interrupt runs, since the recovery finds the file through the
        // journal.
        session_.journal.emplace(dir_.File("journal"));
        // Small steps make sure the run is still going at the sixth progress report. The file has
        // 122880 bytes, which is 30 blocks of 4096; with too few reports nothing would be thrown
        // and Interrupt's expectation would fail.
        session_.pacing.pagesPerWindow = 4;
        session_.pacing.blockSize = 4096;
        original_ = test::RandomBytes(120 * 1024, 5);
        path_ = dir_.Write("letter.txt", original_);
        // Every test of the fixture therefore starts with one half encrypted file and its entry.
        Interrupt(path_, kPassword);
    }

    // Encrypts the file under the password and stops part-way.
    void Interrupt(const std::string& path, const std::string& password) {
        struct Stop : desktop::Progress {
            int calls = 0;
            void FileProgress(const std::string&, std::int64_t, std::int64_t) override {
                // Five reports pass and the sixth throws. An int is thrown so that EXPECT_THROW
                // can ask for exactly this stop; an exception of another type would fail the test.
                if (++calls == 6) throw 0;
            }
            void FileFinished(const std::string&) override {}
        } stop;
        session_.context.operation = kOperationEncrypt;
        session_.context.password = password;
        session_.progress = &stop;
        EXPECT_THROW(ProcessListedFile(session_, path), int);
        // The object lives only as long as this call, so the session must let go of it before the
        // recovery reports any progress.
        session_.progress = nullptr;
        // With no password left in the context, the recovery has to get it from the password
        // request.
        session_.context.password.clear();
    }

    TempDir dir_;
    Session session_;
    test::FakeMessageBoxes boxes_;
    // Built from session_, so it must stay declared after it.
    test::ScriptedPasswordRequest passwordbox_{session_};
    std::string original_;
    std::string path_;
};

TEST_F(InterruptedFilesTest, AtStartSaysWhatHappenedAsksAndRollsBack) {
    // Yes finishes the work, No rolls it back and Cancel leaves it for later.
    boxes_.QueueAnswer(MessageAnswer::No);  // roll back
    passwordbox_.Queue({kPassword});
    RecoverInterruptedFilesAtStart(session_, boxes_, passwordbox_);
    // The first box is the question and the second the report. The ASSERT keeps the lines below
    // from indexing past the end.
    ASSERT_EQ(boxes_.shown().size(), 2u);
    EXPECT_EQ(boxes_.shown()[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(boxes_.shown()[0].buttons, MessageButtons::YesNoCancel);
    EXPECT_THAT(boxes_.shown()[0].text, HasSubstr(path_ + " was left half encrypted"));
    EXPECT_THAT(boxes_.shown()[1].text, HasSubstr("was rolled back; the file is as it was"));
    EXPECT_EQ(passwordbox_.showCount, 1);
    // Compared inside EXPECT_TRUE, so that a failure does not print 120 KiB of random bytes.
    EXPECT_TRUE(ReadAll(path_) == original_);
    EXPECT_TRUE(session_.journal->List().empty());
}

// A batch stopped before its end leaves many files: one question and one
// password for all; a file whose work had another password stays for later.
TEST_F(InterruptedFilesTest, ManyFilesAtStartAreAskedForOnceAndToldOfTogether) {
    const std::string second = dir_.Write("second.txt", original_);
    // Each call makes its own counter, so this run too stops at its sixth report. With path_ from
    // the constructor, the journal comes to hold three files.
    Interrupt(second, kPassword);
    const std::string other = dir_.Write("other.txt", original_);
    Interrupt(other, "another password");
    const std::string otherHalf = ReadAll(other);
    boxes_.QueueAnswer(MessageAnswer::Yes);  // finish all
    passwordbox_.Queue({kPassword});
    // Set after the Interrupt calls, which clear the password; the last check wants this value
    // back once the recovery has used another.
    session_.context.password = "the command's own";

    RecoverInterruptedFilesAtStart(session_, boxes_, passwordbox_);

    ASSERT_EQ(boxes_.shown().size(), 2u);
    EXPECT_EQ(boxes_.shown()[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(boxes_.shown()[0].buttons, MessageButtons::YesNoCancel);
    EXPECT_THAT(boxes_.shown()[0].text, HasSubstr("3 files were left half processed"));
    EXPECT_EQ(passwordbox_.showCount, 1);
    EXPECT_EQ(boxes_.shown()[1].kind, MessageKind::Warning);
    // Of three files, path_ and second open with the one password given and the third refuses it,
    // so 3 - 1 = 2 are finished. None is rolled back, because the answer was Yes.
    EXPECT_THAT(boxes_.shown()[1].text,
                HasSubstr("2 of the 3 files were finished, 0 rolled back."));
    EXPECT_THAT(boxes_.shown()[1].text, HasSubstr("1 was not recovered"));
    EXPECT_THAT(boxes_.shown()[1].text, HasSubstr("incorrect password"));
    for (const std::string& done : {path_, second}) {
        ProcessingContext probe;
        DetectEncodingFormat(probe, done);
        EXPECT_NE(probe.encodingFormat, EncodingFormat::Nonencoded) << done;
    }
    EXPECT_TRUE(ReadAll(other) == otherHalf);
    // The refused file keeps its entry, so a later start can ask about it again.
    ASSERT_EQ(session_.journal->List().size(), 1u);
    EXPECT_EQ(session_.context.password, SecretString("the command's own"));
}

TEST_F(InterruptedFilesTest, CancelLeavesItForLaterWithoutAskingForAPassword) {
    boxes_.QueueAnswer(MessageAnswer::Cancel);
    // Read after the interruption: the file must stay exactly as half done as it is, neither
    // finished nor rolled back.
    const std::string half = ReadAll(path_);
    RecoverInterruptedFilesAtStart(session_, boxes_, passwordbox_);
    EXPECT_EQ(passwordbox_.showCount, 0);
    EXPECT_TRUE(ReadAll(path_) == half);
    EXPECT_EQ(session_.journal->List().size(), 1u);
}

TEST_F(InterruptedFilesTest, AWrongPasswordIsSaidAndChangesNothing) {
    boxes_.QueueAnswer(MessageAnswer::Yes);
    passwordbox_.Queue({"wrong"});
    const std::string half = ReadAll(path_);
    RecoverInterruptedFilesAtStart(session_, boxes_, passwordbox_);
    ASSERT_EQ(boxes_.shown().size(), 2u);
    // A refused password ends in a warning and not in a second request, as the box count of two
    // shows.
    EXPECT_EQ(boxes_.shown()[1].kind, MessageKind::Warning);
    EXPECT_THAT(boxes_.shown()[1].text, HasSubstr("incorrect password"));
    EXPECT_TRUE(ReadAll(path_) == half);
}

// A file gone since cannot be recovered; the entry is offered to be
// forgotten, so that it is not asked about at every start.
TEST_F(InterruptedFilesTest, AFileGoneIsOfferedToBeForgotten) {
    // Removes only the file; its journal entry stays and is what the recovery meets.
    ASSERT_EQ(::unlink(path_.c_str()), 0);
    boxes_.QueueAnswer(MessageAnswer::Yes);  // finish
    passwordbox_.Queue({kPassword});
    // Answers the second box, which both reports the missing file and asks whether to forget it.
    boxes_.QueueAnswer(MessageAnswer::Yes);  // forget
    RecoverInterruptedFilesAtStart(session_, boxes_, passwordbox_);
    ASSERT_EQ(boxes_.shown().size(), 2u);
    EXPECT_THAT(boxes_.shown()[1].text, HasSubstr("it cannot be found"));
    EXPECT_THAT(boxes_.shown()[1].text, HasSubstr("Forget it?"));
    // The entry goes because the answer was Yes.
    EXPECT_TRUE(session_.journal->List().empty());
}

// An Encrypt command that meets the file offers to recover it there and
// then, and goes on with its own password afterwards.
TEST(InterruptedFileInACommand, IsOfferedForRecoveryAndTheCommandKeepsItsPassword) {
    test::MainFormHarness h;
    h.session.journal.emplace(h.dir.File("journal"));
    h.session.pacing.pagesPerWindow = 4;
    h.session.pacing.blockSize = 4096;
    const std::string original = test::RandomBytes(120 * 1024, 6);
    // Only the first file is interrupted below; the second is still plain when the command meets
    // it.
    const auto paths = h.MakeFiles({{"half.bin", original}, {"other.txt", "another file"}});
    {
        struct Stop : desktop::Progress {
            int calls = 0;
            void FileProgress(const std::string&, std::int64_t, std::int64_t) override {
                if (++calls == 6) throw 0;
            }
            void FileFinished(const std::string&) override {}
        } stop;
        h.session.context.operation = kOperationEncrypt;
        h.session.context.password = kPassword;
        h.session.progress = &stop;
        EXPECT_THROW(ProcessListedFile(h.session, paths[0]), int);
        // The stopper goes out of scope at the end of this block, so the pointer must be reset
        // before the command runs.
        h.session.progress = nullptr;
    }
    h.Open(paths);
    // Queued in the order of use: the command asks for its own password first, and the recovery
    // asks for the other once the question is answered with Yes.
    h.passwordbox.Queue({"command password", "", ""});
    h.boxes.QueueAnswer(MessageAnswer::Yes);  // finish the interrupted one
    h.passwordbox.Queue({kPassword, "", ""});
    h.form.encryptbuttnClick();

    // Two requests, one for the command and one for the recovery, and both name encryption because
    // that is also the work that was interrupted.
    EXPECT_THAT(h.passwordbox.operations, ::testing::ElementsAre("encrypt", "encrypt"));
    EXPECT_TRUE(h.session.journal->List().empty());
    // A lower bound, since only the first two boxes matter here and the command may show more.
    ASSERT_GE(h.boxes.shown().size(), 2u);
    EXPECT_THAT(h.boxes.shown()[0].text, HasSubstr("was left half encrypted"));
    EXPECT_THAT(h.boxes.shown()[1].text, HasSubstr("the encryption was finished"));

    // Each file is encrypted under its own password.
    for (const auto& [path, password, plain] :
         {std::tuple{h.session.selectedlist[0], std::string(kPassword), original},
          std::tuple{h.session.selectedlist[1], std::string("command password"),
                     std::string("another file")}}) {
        // The names come from selectedlist after the command, as it may have renamed the files.
        // The literals are wrapped in std::string to give both tuples one type, which the braced
        // list needs.
        h.session.context.operation = kOperationDecrypt;
        h.session.context.useKeyFile = false;
        h.session.context.password = password;
        // Done shows that the password fits: had the command's password been used on the recovered
        // file, this would be a refusal.
        EXPECT_EQ(ProcessListedFile(h.session, path).kind, FileOutcome::Kind::Done) << path;
        EXPECT_TRUE(ReadAll(path) == plain) << path;
    }
}

}  // namespace
}  // namespace tw
