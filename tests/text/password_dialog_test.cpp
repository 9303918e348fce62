/*
 * Plays a user's actions against the password dialog presenter and checks what they leave in the
 * session's context and in the view. Each showing runs a callback while the dialog counts as
 * modal: the callback fills the fake view's fields, calls the presenter's handlers and ends with
 * OK or Cancel. The presenter, the fakes and the tests share one session and one view, so state
 * can carry over from one showing to the next. Answers for the key file chooser have to be queued
 * before the import button is clicked.
 */
#include "text/password_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/fake_key_file_chooser.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/fake_password_dialog_view.h"

namespace tw {
namespace {

using desktop::PasswordDialogControl;
using testing::ElementsAre;

constexpr const char* kNotConfirmed =
    "Password NOT confirmed. Please type password again in both fields.";
constexpr const char* kOpeningPrompt =
    "To process with secret key, type your password in the fields above. To use an imported "
    "key, press the Import button and select a key file.";

// Every test gets a new session, view and presenter, so a remembered mask box or key choice can't
// leak from one test into another.
class PasswordDialogTest : public testing::Test {
  protected:
    // Shows the dialog with the given user actions played while it is modal.
    void Show(std::function<void()> user) {
        // The callback has to be in place before ShowModal, which plays it and returns after the
        // dialog has ended. Checks on the open dialog therefore belong inside the callback, and
        // checks on the result after Show.
        view.whileModal = std::move(user);
        box.ShowModal();
    }
    // Writes straight into the fields without any key press, so the focus doesn't move.
    void TypeBoth(const std::string& password, const std::string& confirmation) {
        view.passwordText = password;
        view.confirmText = confirmation;
    }

    Session session;
    test::FakePasswordDialogView view;
    test::FakeKeyFileChooser chooser;
    test::FakeMessageBoxes messages;
    // Declared last because it is built from the members above, and members are constructed in the
    // order of their declaration.
    Tpasswordbox box{session, view, chooser, messages};
};

// What each way of ending the dialog leaves in the context.
struct EndCase {
    const char* name;
    // The state the mask box should have when OK is pressed; with it ticked, the two fields have
    // to agree.
    bool mask;
    const char* password;
    const char* confirmation;
    std::optional<std::string> keyFile;  // chosen through Import before OK
    // False when OK is refused and the dialog stays open with a warning.
    bool closes;
    const char* leftPassword;
    // Equals the password when a key file was chosen and stays empty otherwise.
    const char* leftKeyMask;
};

class PasswordDialogOkTest : public PasswordDialogTest,
                             public testing::WithParamInterface<EndCase> {};

TEST_P(PasswordDialogOkTest, LeavesTheContextAsTheUserEnded) {
    const EndCase& c = GetParam();
    if (c.keyFile) chooser.QueueAnswer(c.keyFile);
    Show([&] {
        // The box starts ticked, so rows with a ticked box need no click. For the others the
        // view's tick changes first and the handler runs after it, as with a real check box.
        if (view.maskChecked != c.mask) {
            view.maskChecked = c.mask;
            box.maskpasswordcheckClick();
        }
        // Importing before typing makes useKeyFile true by the time OK is pressed, and that is
        // what makes OK copy the password into keyMask.
        if (c.keyFile) box.importbuttnClick();
        TypeBoth(c.password, c.confirmation);
        box.OKBtnClick();
    });

    // In the refused row the callback simply ends with the dialog still open, so the count of
    // closings stays at 0.
    EXPECT_EQ(view.closeCount, c.closes ? 1 : 0);
    EXPECT_EQ(session.context.password, c.leftPassword);
    EXPECT_EQ(session.context.keyMask, c.leftKeyMask);
    EXPECT_EQ(session.context.useKeyFile, c.keyFile.has_value());
    EXPECT_EQ(session.context.keyFilePath, c.keyFile.value_or(""));
    if (c.closes) {
        EXPECT_TRUE(messages.shown().empty());
    } else {
        EXPECT_THAT(messages.texts(), ElementsAre(kNotConfirmed));
        EXPECT_EQ(messages.shown()[0].kind, desktop::MessageKind::Warning);
        EXPECT_EQ(messages.shown()[0].buttons, desktop::MessageButtons::Ok);
    }
}

// Only the mismatch row is refused. "s3cret" against "other" passes because the box is unticked
// there, and two empty fields agree with each other, so an empty password is accepted.
INSTANTIATE_TEST_SUITE_P(
    Ends, PasswordDialogOkTest,
    testing::Values(
        EndCase{"EmptyMaskedFieldsGiveEmptyPassword", true, "", "", std::nullopt, true, "", ""},
        EndCase{"ConfirmedPassword", true, "s3cret", "s3cret", std::nullopt, true, "s3cret", ""},
        // The typed password is taken before the check, so it is what the
        // context holds while the dialog stays open.
        EndCase{"MismatchKeepsDialogOpen", true, "s3cret", "s3cre", std::nullopt, false, "s3cret",
                ""},
        EndCase{"UnmaskedIgnoresConfirmation", false, "s3cret", "other", std::nullopt, true,
                "s3cret", ""},
        EndCase{"KeyFileWithEmptyFields", true, "", "", "/keys/k.key", true, "", ""},
        EndCase{"KeyFileMaskedByPassword", true, "mask", "mask", "/keys/k.key", true, "mask",
                "mask"},
        EndCase{"Utf8PasswordKeepsItsBytes", true, "p\xC3\xA4ss", "p\xC3\xA4ss", std::nullopt, true,
                "p\xC3\xA4ss", ""}),
    [](const testing::TestParamInfo<EndCase>& row) { return row.param.name; });

// Both fields are emptied after a refusal, so the user can't press OK again on half of the old
// input. The second try is judged afresh and replaces the "one" that the first try had already
// left in the context.
TEST_F(PasswordDialogTest, MismatchEmptiesBothFieldsAndASecondTryCloses) {
    Show([&] {
        TypeBoth("one", "two");
        box.OKBtnClick();
        EXPECT_EQ(view.passwordText, "");
        EXPECT_EQ(view.confirmText, "");
        TypeBoth("one", "one");
        box.OKBtnClick();
    });
    // One closing and one message for two clicks on OK: the first was refused and the second
    // closed without a warning.
    EXPECT_EQ(view.closeCount, 1);
    EXPECT_EQ(session.context.password, "one");
    EXPECT_EQ(messages.shown().size(), 1u);
}

// Cancel doesn't restore what was there before the dialog opened: the earlier password is lost
// together with the key file just chosen. A command that runs afterwards sees neither password nor
// key file.
TEST_F(PasswordDialogTest, CancelAfterChoosingKeyFileEmptiesEverything) {
    session.context.password = "from before";
    chooser.QueueAnswer("/keys/k.key");
    Show([&] {
        box.importbuttnClick();
        TypeBoth("mask", "mask");
        box.CancelBtnClick();
    });
    EXPECT_EQ(view.closeCount, 1);
    EXPECT_EQ(session.context.password, "");
    EXPECT_EQ(session.context.keyMask, "");
    EXPECT_EQ(session.context.keyFilePath, "");
    EXPECT_FALSE(session.context.useKeyFile);
}

// The key's path and mask are reset at opening, while the password stays until OK or Cancel
// replaces it. The values are checked inside the callback because OK changes them again.
TEST_F(PasswordDialogTest, OpeningEmptiesFieldsAndKeyChoiceButKeepsPasswordAndUseKeyFile) {
    session.context.password = "old";
    session.context.useKeyFile = true;  // a parsed block may have asked for a key file
    session.context.keyMask = "old mask";
    session.context.keyFilePath = "/old.key";
    view.passwordText = "left over";
    view.confirmText = "left over";
    view.prompt = "something else";
    Show([&] {
        EXPECT_EQ(view.prompt, kOpeningPrompt);
        EXPECT_EQ(view.passwordText, "");
        EXPECT_EQ(view.confirmText, "");
        EXPECT_EQ(view.focus, PasswordDialogControl::Passwordtext);
        EXPECT_EQ(session.context.password, "old");
        EXPECT_TRUE(session.context.useKeyFile);
        EXPECT_EQ(session.context.keyMask, "");
        EXPECT_EQ(session.context.keyFilePath, "");
        TypeBoth("typed", "typed");
        box.OKBtnClick();
    });
    // useKeyFile came in set, so OK keeps the password as the key's mask too.
    EXPECT_EQ(session.context.keyMask, "typed");
    // Nothing typed stays behind in the hidden window.
    EXPECT_EQ(view.passwordText, "");
    EXPECT_EQ(view.confirmText, "");
}

// A handler returns true when it has used up the key and false when the key should go on to the
// field. Enter moves the focus without comparing the fields; that happens at the click on OK.
TEST_F(PasswordDialogTest, EnterMovesTheFocusFieldByFieldThenToOk) {
    Show([&] {
        // Type names no field, so the text goes where the focus is. The second call fills the
        // confirmation only because Enter has moved the focus there.
        view.Type("abc");
        EXPECT_FALSE(box.PasswordtextKeyPress('x'));
        EXPECT_EQ(view.focus, PasswordDialogControl::Passwordtext);
        EXPECT_TRUE(box.PasswordtextKeyPress('\r'));
        EXPECT_EQ(view.focus, PasswordDialogControl::confirmtext);
        view.Type("abc");
        EXPECT_FALSE(box.confirmtextKeyPress('a'));
        EXPECT_TRUE(box.confirmtextKeyPress('\r'));
        EXPECT_EQ(view.focus, PasswordDialogControl::OKBtn);
        box.OKBtnClick();  // the second Enter, on the focused OK button
    });
    EXPECT_EQ(view.closeCount, 1);
    EXPECT_EQ(session.context.password, "abc");
}

// The prompt shows the path in capitals, but the context keeps it as chosen, since file names can
// depend on case. Only the ASCII letters change: the two bytes C3 A9 come out as they went in.
TEST_F(PasswordDialogTest, ImportAsksForKeyFileWhileHiddenAndShowsItsPathInCapitals) {
    chooser.QueueAnswer("/home/ana/My keys/caf\xC3\xA9.key");
    bool hiddenWhileChoosing = false;
    // The flag is copied while the chooser is open, because the dialog is visible again once the
    // import handler returns.
    chooser.whileOpen = [&] { hiddenWhileChoosing = view.hidden; };
    Show([&] {
        TypeBoth("kept", "kept");
        box.importbuttnClick();
        EXPECT_FALSE(view.hidden);
        EXPECT_EQ(view.passwordText, "kept");
        EXPECT_EQ(view.confirmText, "kept");
        box.OKBtnClick();
    });
    EXPECT_TRUE(hiddenWhileChoosing);
    EXPECT_EQ(chooser.lastTitle, "Please select Key file.");
    ASSERT_EQ(chooser.lastFilters.size(), 3u);
    EXPECT_EQ(chooser.lastFilters[0].name, "Key");
    EXPECT_EQ(chooser.lastFilters[0].pattern, "*.key");
    EXPECT_EQ(chooser.lastFilters[1].name, "All");
    EXPECT_EQ(chooser.lastFilters[1].pattern, "*.*");
    EXPECT_EQ(chooser.lastFilters[2].name, "Text");
    EXPECT_EQ(chooser.lastFilters[2].pattern, "*.txt");
    EXPECT_EQ(view.prompt,
              "Key will be imported from /HOME/ANA/MY KEYS/CAF\xC3\xA9.KEY. You may mask this key "
              "by typing a password in the fields above, or you may leave them blank.");
    EXPECT_EQ(session.context.keyFilePath, "/home/ana/My keys/caf\xC3\xA9.key");
    EXPECT_EQ(session.context.keyMask, "kept");
}

// A cancelled second choice keeps the first one in full: the path, the useKeyFile flag and the
// prompt that names the file.
TEST_F(PasswordDialogTest, CancelledChooserChangesNothing) {
    chooser.QueueAnswer("/first.key");
    chooser.QueueAnswer(std::nullopt);
    Show([&] {
        box.importbuttnClick();
        const std::string promptAfterFirst = view.prompt;
        box.importbuttnClick();
        EXPECT_EQ(view.prompt, promptAfterFirst);
        EXPECT_TRUE(session.context.useKeyFile);
        EXPECT_EQ(session.context.keyFilePath, "/first.key");
        EXPECT_FALSE(view.hidden);
        box.OKBtnClick();
    });
    EXPECT_EQ(chooser.calls, 2);
    EXPECT_EQ(session.context.keyFilePath, "/first.key");
}

// Opening empties the text fields but leaves the mask box alone, so a user who unticked it finds
// it unticked next time. The first two checks run before any showing and so cover the starting
// state.
TEST_F(PasswordDialogTest, MaskBoxStartsTickedAndKeepsItsStateBetweenShowings) {
    EXPECT_TRUE(view.maskChecked);
    EXPECT_TRUE(view.passwordMasked);
    Show([&] {
        view.maskChecked = false;  // the user unticks it
        box.maskpasswordcheckClick();
        EXPECT_FALSE(view.passwordMasked);
        box.CancelBtnClick();
    });
    Show([&] {
        EXPECT_FALSE(view.maskChecked);
        EXPECT_FALSE(view.passwordMasked);
        // The tick alone changes nothing about the field; the handler carries it over to
        // passwordMasked.
        view.maskChecked = true;
        box.maskpasswordcheckClick();
        EXPECT_TRUE(view.passwordMasked);
        box.CancelBtnClick();
    });
    EXPECT_EQ(view.execCount, 2);
}

// Each tick chooses the next colour from the one now shown: black becomes aqua, and aqua or the
// grey {40, 40, 40} becomes black. The presenter thus needs no count of ticks.
TEST_F(PasswordDialogTest, TimerBlinksThePromptBetweenBlackAndAqua) {
    view.promptColor = {0, 0, 0};
    box.Timer1Timer();
    EXPECT_EQ(view.promptColor, Tpasswordbox::kAqua);
    box.Timer1Timer();
    EXPECT_EQ(view.promptColor, Tpasswordbox::kBlack);
    // A default text colour other than black turns black on the first tick.
    view.promptColor = {40, 40, 40};
    box.Timer1Timer();
    EXPECT_EQ(view.promptColor, Tpasswordbox::kBlack);
    EXPECT_EQ(Tpasswordbox::kAqua, (desktop::Rgb{0, 255, 255}));
}

}  // namespace
}  // namespace tw
