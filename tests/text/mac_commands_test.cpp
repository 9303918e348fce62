// The four MAC commands through the fake desktop and the real password dialog.

#include "text/mac_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/row_name.h"
#include "tests/text/text_command_fixture.h"
#include "text/mac.h"
#include "text/mac_block.h"

namespace tw::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::string_literals;

// The rows of MacChangedInTransit search for pieces of this text ("100", "100.\r\nNot" and "Not
// a"), so a new wording has to keep them or change the rows with it. The line break inside gives
// those rows one to lose.
const std::string kMessage = "Pay Bob 100.\r\nNot a cent more.";

// Both helpers replace the editor's text and selection and queue a password before they click, so
// a test can chain them without setting anything up in between.
class MacCommandsTest : public TextCommandFixture {
  protected:
    // Seals the message in the editor (selected whole) under the password.
    std::string SealInEditor(const std::string& password) {
        // With the whole text selected the block takes the place of all of it, so the text
        // returned below is the block and nothing else.
        EditorWith(kMessage, kMessage);
        user.Password(password);
        mac.HashSelectedText1Click();
        return editor.text;
    }
    // The password is fixed to "right", so a block sealed under another one is expected to fail
    // here. Earlier messages are dropped first, which leaves the outcome of this check alone in
    // the returned list.
    std::vector<std::string> AuthenticateSelection(const std::string& block) {
        boxes.Clear();
        EditorWith(block, block);
        user.Password("right");
        mac.AuthenticateMessageBlock1Click();
        return boxes.texts();
    }
};

TEST_F(MacCommandsTest, SealedSelectionAuthenticatesInTheEditorAndOnTheClipboard) {
    const std::string sealed = SealInEditor("right");
    EXPECT_EQ(sealed, BuildMacBlock(kMessage, MacCode(kMessage, "right")));
    EXPECT_THAT(boxes.texts(), IsEmpty());

    EXPECT_THAT(AuthenticateSelection(sealed), ElementsAre(kMacIdenticalMessage));
    EXPECT_EQ(editor.text, sealed);

    // The message of the successful check above would otherwise still be in the list that is
    // compared below.
    boxes.Clear();
    clipboard.text = sealed;
    user.Password("wrong");
    mac.AuthenticateClipboardText1Click();
    EXPECT_THAT(boxes.texts(), ElementsAre(kMacFailureMessage));
    EXPECT_EQ(boxes.shown()[0].kind, desktop::MessageKind::Warning);
    EXPECT_EQ(clipboard.text, sealed);
}

TEST_F(MacCommandsTest, ClipboardIsSealedInPlace) {
    clipboard.text = kMessage;
    user.Password("right");
    mac.HashClipboardClick();
    EXPECT_EQ(clipboard.text, BuildMacBlock(kMessage, MacCode(kMessage, "right")));
}

struct ChangeRow {
    const char* name;
    std::string from;
    std::string to;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const ChangeRow& row, std::ostream* os) {
    *os << row.name;
}

class MacChangedInTransit : public MacCommandsTest,
                            public ::testing::WithParamInterface<ChangeRow> {};

TEST_P(MacChangedInTransit, FailsTheCheck) {
    std::string sealed = SealInEditor("right");
    // The first hit is the wanted one: the search for "Begin MAC>>>" passes over the header, where
    // "Begin MAC" is followed by " authenticated".
    const std::size_t at = sealed.find(GetParam().from);
    // A row whose text isn't in the block has to stop here, because replace throws when its
    // position is npos.
    ASSERT_NE(at, std::string::npos);
    sealed.replace(at, GetParam().from.size(), GetParam().to);
    EXPECT_THAT(AuthenticateSelection(sealed), ElementsAre(kMacFailureMessage));
}

// The first three rows alter the message, so the code computed from it differs. The last one
// leaves the message alone and puts a 1 before the stored code, which makes that code one digit
// too long.
INSTANTIATE_TEST_SUITE_P(Changes, MacChangedInTransit,
                         ::testing::Values(ChangeRow{"OneCharacter", "100", "900"},
                                           ChangeRow{"LineBreakLost", "100.\r\nNot", "100. Not"},
                                           ChangeRow{"LineBreakGained", "Not a", "Not\r\na"},
                                           ChangeRow{"CodeDigit", "Begin MAC>>>", "Begin MAC>>>1"}),
                         test::RowName{});

TEST_F(MacCommandsTest, OnlyTheMessageCountsWhenTextAroundTheBlockIsSelected) {
    const std::string sealed = SealInEditor("right");
    EXPECT_THAT(AuthenticateSelection("From: Al\r\n\r\n" + sealed + "\r\n-- \r\nsent by mail"),
                ElementsAre(kMacIdenticalMessage));
}

// Cancel leaves an empty password, which is replaced by the fallback key in the session as well as
// in the code. An empty OK at the check ends up with the same key and matches, while the typed
// "right" doesn't.
TEST_F(MacCommandsTest, CancelSealsWithTheFallbackKeyThatOnlyNoPasswordChecks) {
    EditorWith(kMessage, kMessage);
    user.Cancel();
    mac.HashSelectedText1Click();
    const std::string sealed = editor.text;
    EXPECT_EQ(sealed, BuildMacBlock(kMessage, MacCode(kMessage, MacFallbackKey())));
    EXPECT_EQ(session.context.password, MacFallbackKey());

    boxes.Clear();
    EditorWith(sealed, sealed);
    user.EmptyOk();
    mac.AuthenticateMessageBlock1Click();
    EXPECT_THAT(boxes.texts(), ElementsAre(kMacIdenticalMessage));
    EXPECT_THAT(AuthenticateSelection(sealed), ElementsAre(kMacFailureMessage));
}

TEST_F(MacCommandsTest, NothingToSealOrCheckEndsSilentlyWithoutTheDialog) {
    EditorWith("no markers here", "");
    mac.HashSelectedText1Click();
    clipboard.text.clear();
    mac.HashClipboardClick();
    EditorWith("no markers here", "no markers here");
    mac.AuthenticateMessageBlock1Click();
    clipboard.text = "no markers either";
    mac.AuthenticateClipboardText1Click();
    EXPECT_EQ(user.shown, 0);
    EXPECT_THAT(boxes.texts(), IsEmpty());
    EXPECT_EQ(editor.text, "no markers here");
    EXPECT_EQ(clipboard.text, "no markers either");
}

// The s suffix matters here: without it the literals would end at their NUL and the unselected
// rest could not be told from a lost one. The block takes the place of "signed", and the NUL with
// what follows stays behind it.
TEST_F(MacCommandsTest, SelectionIsSealedUpToItsFirstNul) {
    EditorWith("signed\0unsigned"s, "signed\0unsigned"s);
    user.Password("right");
    mac.HashSelectedText1Click();
    EXPECT_EQ(editor.text, BuildMacBlock("signed", MacCode("signed", "right")) + "\0unsigned"s);
}

// The unequal lengths are tried both ways round, since a comparison over the shorter length would
// accept "12345" as a match for "123456".
TEST(SameCode, ComparesWholeCodesOfEqualLength) {
    EXPECT_TRUE(SameCode("123456", "123456"));
    EXPECT_TRUE(SameCode("", ""));
    EXPECT_FALSE(SameCode("123456", "123457"));
    EXPECT_FALSE(SameCode("123456", "12345"));
    EXPECT_FALSE(SameCode("12345", "123456"));
    EXPECT_FALSE(SameCode("", "1"));
}

}  // namespace
}  // namespace tw::test
